#pragma once

// How a token's text was classified when it was ended.
enum TOKEN_TYPE : int {
    TOKEN_WORD = 0,       // anything not classified otherwise
    TOKEN_ASSIGN = 1,     // ':' or '='
    TOKEN_INTEGER = 2,    // starts with a digit or '-', has no '.' and does not end in 'f'
    TOKEN_FLOAT = 3,      // starts with a digit or '-' and has a '.' or ends in 'f'
    TOKEN_STRING = 4,     // starts and ends with '"'
    TOKEN_SEMICOLON = 5,
    TOKEN_COMMA = 6,
    TOKEN_OPEN = 7,       // '('
    TOKEN_CLOSE = 8,      // ')'
    TOKEN_BEGIN = 9,      // '{'
    TOKEN_END = 10,       // '}'
};

constexpr int TOKEN_TEXT_SIZE = 128;

// One token of a script text: at most 127 characters.
struct Token {
    char text[TOKEN_TEXT_SIZE] = {};
    TOKEN_TYPE type = TOKEN_WORD;
};

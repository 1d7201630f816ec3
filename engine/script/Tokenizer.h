#pragma once

#include "core/ContainerPool.h"
#include "core/LinkedList.h"
#include "script/Token.h"

enum SCAN_STATE : int {
    SCAN_NORMAL = 0,
    SCAN_LINE_COMMENT = 1,
    SCAN_BLOCK_COMMENT = 2,
    SCAN_STRING = 3,
};

// Splits a script text into words, numbers, quoted strings and the eight punctuation
// characters ( ) { } ; , = :, dropping // and /* */ comments, and keeps a read position
// in the result for the parser. Words are separated by blanks, tabs and punctuation but not
// by line ends. A token longer than 127 characters keeps only what follows its last
// 128-character wrap. Every text tokenizes; there are no errors.
class Tokenizer {
public:
    Tokenizer();
    ~Tokenizer() = default;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // Replaces the token list with the tokens of the first length bytes of text and puts the
    // position on the first token (none for a text without tokens).
    void Tokenize(const char* text, int length);

    const Token* Current() const;  // the token at the position, or null
    const Token* Peek() const;     // the token after it, or null
    // Moves to the next token and returns it; at the end returns null and stays.
    const Token* Advance();

    int TokenCount() const { return static_cast<int>(m_tokens.Count()); }
    const Container<Token>* FirstToken() const { return m_tokens.First(); }

    // The library-wide node pool "Tokens".
    static ContainerPool<Token>& Pool();

private:
    void Feed(unsigned char character);
    void FeedSlash();
    void FeedStar();
    void FeedQuote();
    void AppendCharacter(char character);
    void RemoveLastCharacter();
    void StartComment(SCAN_STATE comment);
    void EndToken();

    char m_buffer[TOKEN_TEXT_SIZE] = {};
    int m_length = 0;
    SCAN_STATE m_state = SCAN_NORMAL;
    bool m_slash = false;  // the previous character was '/' (in a block comment: '*')
    LinkedList<Token> m_tokens;
    Container<Token>* m_position = nullptr;
};

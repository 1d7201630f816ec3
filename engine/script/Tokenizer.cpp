/*
 * Splits script text into Token nodes drawn from one shared pool, reading it one byte at a time.
 * Feed routes each byte by its class to the quote, slash and star handlers or straight into the
 * token buffer. EndToken copies the buffer into a new token, classifies it and returns the scanner
 * to normal text. A state (normal, string, line comment or block comment) and a one-character
 * slash flag drive the handling of strings and comments. After Tokenize, Current, Peek and Advance
 * walk the finished list.
 */
#include "script/Tokenizer.h"

#include "core/TextBuffer.h"

#include <array>
#include <cstring>

namespace {

enum CHARACTER_CLASS : unsigned char {
    CHARACTER_ORDINARY,
    CHARACTER_SEPARATOR,    // space, tab
    CHARACTER_LINE_END,     // CR, LF
    CHARACTER_PUNCTUATION,  // ( ) { } ; , = :
    CHARACTER_QUOTE,
    CHARACTER_SLASH,
    CHARACTER_STAR,
};

constexpr std::array<CHARACTER_CLASS, 128> MakeCharacterClasses()
{
    std::array<CHARACTER_CLASS, 128> classes{};
    for (CHARACTER_CLASS& entry : classes) entry = CHARACTER_ORDINARY;
    classes[' '] = CHARACTER_SEPARATOR;
    classes['\t'] = CHARACTER_SEPARATOR;
    classes['\r'] = CHARACTER_LINE_END;
    classes['\n'] = CHARACTER_LINE_END;
    for (const char punctuation : {'(', ')', '{', '}', ';', ',', '=', ':'})
        classes[static_cast<unsigned char>(punctuation)] = CHARACTER_PUNCTUATION;
    classes['"'] = CHARACTER_QUOTE;
    classes['/'] = CHARACTER_SLASH;
    classes['*'] = CHARACTER_STAR;
    return classes;
}

// Built by the compiler, so it exists before any tokenizer does.
constexpr std::array<CHARACTER_CLASS, 128> g_characterClasses = MakeCharacterClasses();

// Bytes 128 to 255 are ordinary characters.
CHARACTER_CLASS ClassOf(unsigned char character)
{
    // Every byte of 128 or more maps to the ordinary class.
    return character < g_characterClasses.size() ? g_characterClasses[character] : CHARACTER_ORDINARY;
}

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

TOKEN_TYPE PunctuationType(char character)
{
    switch (character) {
    case '(': return TOKEN_OPEN;
    case ')': return TOKEN_CLOSE;
    case '{': return TOKEN_BEGIN;
    case '}': return TOKEN_END;
    case ',': return TOKEN_COMMA;
    case ';': return TOKEN_SEMICOLON;
    case ':':
    case '=': return TOKEN_ASSIGN;
    default: return TOKEN_WORD;
    }
}

TOKEN_TYPE Classify(const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length == 0) return TOKEN_WORD;
    // A lone punctuation character gets its own type; ':' and '=' both mean assign.
    if (length == 1) {
        const TOKEN_TYPE punctuation = PunctuationType(text[0]);
        if (punctuation != TOKEN_WORD) return punctuation;
    }
    const char first = text[0];
    const char last = text[length - 1];
    if (first == '"' && last == '"') return TOKEN_STRING;
    if (!IsDigit(first) && first != '-') return TOKEN_WORD;
    if (last == 'f' || std::strchr(text, '.') != nullptr) return TOKEN_FLOAT;
    // A lone "-" has no '.' and does not end in 'f', so it becomes TOKEN_INTEGER; "12f" becomes
    // TOKEN_FLOAT.
    return TOKEN_INTEGER;
}

} // namespace

ContainerPool<Token>& Tokenizer::Pool()
{
    static ContainerPool<Token> pool("Tokens");
    return pool;
}

Tokenizer::Tokenizer() : m_tokens(&Pool()) {}

void Tokenizer::Tokenize(const char* text, int length)
{
    // All scanning state is reset, so nothing carries over from an earlier text.
    m_tokens.Clear();
    m_position = nullptr;
    m_length = 0;
    m_state = SCAN_NORMAL;
    m_slash = false;
    if (text != nullptr) {
        for (int index = 0; index < length; ++index) Feed(static_cast<unsigned char>(text[index]));
    }
    // Flushes the last token, including a string that was never closed.
    EndToken();
    // The position is null when the text produced no tokens.
    m_position = m_tokens.First();
}

const Token* Tokenizer::Current() const { return m_position != nullptr ? &m_position->item : nullptr; }

const Token* Tokenizer::Peek() const
{
    const Container<Token>* next = LinkedList<Token>::Next(m_position);
    return next != nullptr ? &next->item : nullptr;
}

const Token* Tokenizer::Advance()
{
    Container<Token>* next = LinkedList<Token>::Next(m_position);
    // At the last token this returns null and leaves the position where it was.
    if (next == nullptr) return nullptr;
    m_position = next;
    return &next->item;
}

void Tokenizer::Feed(unsigned char character)
{
    const CHARACTER_CLASS characterClass = ClassOf(character);
    // Slashes and stars are routed before the flag is cleared, so the flag survives long enough to
    // be seen by them.
    if (characterClass == CHARACTER_SLASH) {
        FeedSlash();
        return;
    }
    if (characterClass == CHARACTER_STAR) {
        FeedStar();
        return;
    }
    m_slash = false;
    // Inside a string every byte except a quote is kept, spaces and punctuation included.
    if (m_state == SCAN_STRING && characterClass != CHARACTER_QUOTE) {
        AppendCharacter(static_cast<char>(character));
        return;
    }
    switch (characterClass) {
    case CHARACTER_ORDINARY:
        if (m_state == SCAN_NORMAL) AppendCharacter(static_cast<char>(character));
        break;
    case CHARACTER_SEPARATOR:
        EndToken();
        break;
    // A line end does not end a token, so "a", newline, "b" scans as one token "ab". It only
    // closes a line comment.
    case CHARACTER_LINE_END:
        if (m_state == SCAN_LINE_COMMENT) m_state = SCAN_NORMAL;
        break;
    case CHARACTER_PUNCTUATION:
        // Punctuation ends the token before it and becomes a one-character token of its own. In
        // comments it is dropped.
        if (m_state == SCAN_NORMAL) {
            EndToken();
            AppendCharacter(static_cast<char>(character));
            EndToken();
        }
        break;
    case CHARACTER_QUOTE:
        FeedQuote();
        break;
    case CHARACTER_SLASH:
    case CHARACTER_STAR:
        break;
    }
}

void Tokenizer::FeedQuote()
{
    // The opening quote joins the current buffer, so text directly before it becomes part of the
    // same token.
    if (m_state == SCAN_NORMAL) {
        AppendCharacter('"');
        m_state = SCAN_STRING;
    } else if (m_state == SCAN_STRING) {
        // A quote after a backslash replaces the backslash and the string goes on.
        if (m_length > 0 && m_buffer[m_length - 1] == '\\') {
            m_buffer[m_length - 1] = '"';
        } else {
            AppendCharacter('"');
            EndToken();
        }
    }
}

// The slash that opened the comment is not part of the token before it.
void Tokenizer::StartComment(SCAN_STATE comment)
{
    RemoveLastCharacter();
    m_slash = false;
    // Inside a string, the text read so far becomes a token and the string ends.
    EndToken();
    m_state = comment;
}

// In normal text and strings a second slash starts a line comment; in a block comment a
// slash after a star ends it. The flag is deliberately left set there, as it is seen by
// the character that follows.
void Tokenizer::FeedSlash()
{
    switch (m_state) {
    case SCAN_NORMAL:
    case SCAN_STRING:
        if (m_slash) {
            StartComment(SCAN_LINE_COMMENT);
        } else {
            // The slash is kept as an ordinary character. StartComment takes it back if a second
            // slash or a star follows.
            m_slash = true;
            AppendCharacter('/');
        }
        break;
    case SCAN_BLOCK_COMMENT:
        // A slash ends the block comment only right after a star.
        if (m_slash) m_state = SCAN_NORMAL;
        break;
    case SCAN_LINE_COMMENT:
        break;
    }
}

void Tokenizer::FeedStar()
{
    switch (m_state) {
    case SCAN_NORMAL:
    case SCAN_STRING:
        if (m_slash) {
            StartComment(SCAN_BLOCK_COMMENT);
        } else {
            AppendCharacter('*');
        }
        break;
    case SCAN_BLOCK_COMMENT:
        m_slash = true;
        break;
    case SCAN_LINE_COMMENT:
        break;
    }
}

void Tokenizer::AppendCharacter(char character)
{
    m_buffer[m_length] = character;
    ++m_length;
    // The 128th character empties the buffer, so 130 ordinary characters in a row leave a token of
    // the last 2. This keeps m_length at most 127, so EndToken's terminator always fits.
    if (m_length == TOKEN_TEXT_SIZE) m_length = 0;
}

// The slash being taken back may be the one that wrapped the buffer to empty; then there
// is nothing left to take back.
void Tokenizer::RemoveLastCharacter()
{
    if (m_length > 0) --m_length;
}

void Tokenizer::EndToken()
{
    // An empty buffer makes no token, so runs of separators never produce empty tokens.
    if (m_length == 0) return;
    Token& token = m_tokens.Append()->item;
    std::memcpy(token.text, m_buffer, static_cast<std::size_t>(m_length));
    token.text[m_length] = '\0';
    token.type = Classify(token.text);
    m_length = 0;
    // Returning to normal here is what ends a string after its closing quote.
    m_state = SCAN_NORMAL;
}

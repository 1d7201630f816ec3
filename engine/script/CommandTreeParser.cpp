/*
 * Recursive-descent parser that walks the tokenizer one token at a time and fills a CommandTree
 * through its builder calls. ParseCommandAt reads the word and hands off to ParseAssignment or
 * ParseValueList. ParseBlock then calls ParseCommandAt for each child, carrying the nesting depth
 * along. Each routine starts on its opening token and ends on its last one, which is why the loops
 * peek before they advance.
 */
#include "script/CommandTreeParser.h"

#include "core/Error.h"
#include "script/ValueReader.h"

namespace {

// Every syntax failure goes through here, so each is reported once and the parse stops.
ERROR_CODE SyntaxError() { return BaseError(ERROR_SYNTAX, "%s", ""); }

bool Is(const Token* token, TOKEN_TYPE type) { return token != nullptr && token->type == type; }

} // namespace

bool CommandTreeParser::NextIs(TOKEN_TYPE type) const { return Is(m_tokenizer.Peek(), type); }

ERROR_CODE CommandTreeParser::ParseCommandAt(CommandTree& command, int nesting)
{
    command.SetAssignment(false);
    const Token* token = m_tokenizer.Current();
    if (!Is(token, TOKEN_WORD)) return SyntaxError();
    command.SetName(token->text);
    // A bare word is accepted only when it is the text's last token.
    if (m_tokenizer.Peek() == nullptr) return ERROR_NONE;

    token = m_tokenizer.Advance();
    if (token->type == TOKEN_ASSIGN) return ParseAssignment(command);
    if (token->type != TOKEN_OPEN) return SyntaxError();
    const ERROR_CODE valuesResult = ParseValueList(command);
    if (valuesResult != ERROR_NONE) return valuesResult;

    // The ';' after ')' is optional; consuming it lets a '{' right after it still open this
    // command's block.
    if (NextIs(TOKEN_SEMICOLON)) m_tokenizer.Advance();
    if (!NextIs(TOKEN_BEGIN)) return ERROR_NONE;  // whatever follows is not this command's
    m_tokenizer.Advance();
    return ParseBlock(command, nesting + 1);
}

// At the ':' or '='.
ERROR_CODE CommandTreeParser::ParseAssignment(CommandTree& command)
{
    command.SetAssignment(true);
    if (m_tokenizer.Advance() == nullptr) return SyntaxError();
    const ERROR_CODE valueResult = ReadValue(m_tokenizer, *command.AppendValue());
    if (valueResult != ERROR_NONE) return valueResult;
    if (m_tokenizer.Peek() == nullptr) return ERROR_NONE;
    if (!Is(m_tokenizer.Advance(), TOKEN_SEMICOLON)) return SyntaxError();
    return ERROR_NONE;
}

// At the '('; ends on the ')'.
ERROR_CODE CommandTreeParser::ParseValueList(CommandTree& command)
{
    const Token* token = m_tokenizer.Advance();
    if (token == nullptr) return SyntaxError();
    // Commas are optional, and a trailing comma is accepted because the loop checks for ')' again
    // after skipping it; (1, 2,) gives two values.
    while (token->type != TOKEN_CLOSE) {
        const ERROR_CODE valueResult = ReadValue(m_tokenizer, *command.AppendValue());
        if (valueResult != ERROR_NONE) return valueResult;
        token = m_tokenizer.Advance();
        if (token == nullptr) return SyntaxError();
        if (token->type == TOKEN_COMMA) {
            token = m_tokenizer.Advance();
            if (token == nullptr) return SyntaxError();
        }
    }
    return ERROR_NONE;
}

// At the '{'; ends on the '}'.
ERROR_CODE CommandTreeParser::ParseBlock(CommandTree& command, int nesting)
{
    // The top command's block is level 1, so 256 levels parse and the 257th fails.
    if (nesting > MAX_BLOCK_NESTING) return SyntaxError();
    if (m_tokenizer.Peek() == nullptr) return SyntaxError();
    while (!NextIs(TOKEN_END)) {
        CommandTree& child = *command.AppendChild();
        // Steps onto the child's first token, since ParseCommandAt starts at the current token.
        m_tokenizer.Advance();
        const ERROR_CODE childResult = ParseCommandAt(child, nesting);
        if (childResult != ERROR_NONE) return childResult;
        // Running out of tokens before the block's '}' is a syntax error.
        if (m_tokenizer.Peek() == nullptr) return SyntaxError();
    }
    m_tokenizer.Advance();
    return ERROR_NONE;
}

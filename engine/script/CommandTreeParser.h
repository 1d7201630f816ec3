#pragma once

#include <vek/ErrorCode.h>
#include "script/CommandTree.h"
#include "script/Tokenizer.h"

// Builds command trees from a tokenizer's tokens:
//   command    = word [ assignment | call ]       (a bare word only as the text's last token)
//   assignment = ( ':' | '=' ) value ';'          (';' optional after the text's last value)
//   call       = '(' [ value { [','] value } [','] ] ')' [';'] [ block ]
//   block      = '{' { command } '}'
// Every mistake is a syntax error, logged once, that ends the parse and leaves what was
// built so far in the tree.
class CommandTreeParser {
public:
    // Blocks nested deeper than this are a syntax error, which keeps the recursion of the
    // parser (and of clearing a tree) far from the end of the stack.
    static constexpr int MAX_BLOCK_NESTING = 256;

    explicit CommandTreeParser(Tokenizer& tokenizer) : m_tokenizer(tokenizer) {}

    // Parses the command that starts at the current token into command; the position ends
    // on the command's last token.
    ERROR_CODE ParseCommand(CommandTree& command) { return ParseCommandAt(command, 0); }

private:
    ERROR_CODE ParseCommandAt(CommandTree& command, int nesting);
    ERROR_CODE ParseAssignment(CommandTree& command);
    ERROR_CODE ParseValueList(CommandTree& command);
    ERROR_CODE ParseBlock(CommandTree& command, int nesting);
    bool NextIs(TOKEN_TYPE type) const;

    Tokenizer& m_tokenizer;
};

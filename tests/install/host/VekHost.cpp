// A host built against an installed VekEngine: it links the library, runs a two-line script
// that stores 40 and 2 in host variables 0 and 1, and exits with 0 when their sum is 42.
#include <vek/Engine.h>

#include <cstdio>
#include <cstring>

namespace {

int g_errorLines = 0;

void PrintLog(const char* text)
{
    if (std::strncmp(text, "*** ", 4) == 0) ++g_errorLines;
    std::fputs(text, stdout);
}

int Fail(const char* what)
{
    std::printf("vek_install_host: %s\n", what);
    return 1;
}

} // namespace

int main()
{
    Engine* engine = GetVekInstance();
    if (engine == nullptr) return Fail("no engine");
    engine->SetLogCallback(&PrintLog);
    if (engine->ExecuteScript("Engine() { ARG(0, 40)\n"
                              "           ARG(1, 2) }\n") != ERROR_NONE)
        return Fail("the script failed");
    const VALUE* first = engine->GetVariable(0);
    const VALUE* second = engine->GetVariable(1);
    if (first == nullptr || second == nullptr || first->kind != VALUE_INT || second->kind != VALUE_INT)
        return Fail("the script set no whole numbers");
    if (first->intValue + second->intValue != 42 || g_errorLines != 0) return Fail("wrong answer");
    std::printf("vek_install_host: %s %d\n", ErrorCodeText(ERROR_NONE), first->intValue + second->intValue);
    return 0;
}

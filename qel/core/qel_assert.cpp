#include "qel/core/qel_assert.h"

#include <cstdio>

void PrintFailedAssertion(const char* szFile, int iLine, const char* szExpression)
{
    // Written as data: a path or an expression may hold '%'.
    std::fputs("qel_assert failed at ", stderr);
    std::fputs(szFile, stderr);
    std::fprintf(stderr, "::%d\nassert = ", iLine);
    std::fputs(szExpression, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

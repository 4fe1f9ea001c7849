// The framework's and the product's check of an invariant. In the builds that
// carry assertions (QEL_ASSERTIONS set: the Audio Unit form) a false
// expression prints where it failed and what it was, raises JUCE's assertion
// and the code goes on as if nothing happened; the other forms compile the
// check to nothing and never evaluate the expression.
#pragma once

// Prints "qel_assert failed at <file>::<line>\nassert = <expression>" and a
// line end on standard error.
void PrintFailedAssertion(const char* szFile, int iLine, const char* szExpression);

#if QEL_ASSERTIONS

#include <juce_core/juce_core.h>

#define qel_assert(expression)                                           \
    do                                                                   \
    {                                                                    \
        if (!(expression))                                               \
        {                                                                \
            PrintFailedAssertion(__FILE__, __LINE__, #expression);       \
            jassertfalse;                                                \
        }                                                                \
    } while (false)

#else

// Unevaluated, so that names used only here still count as used.
#define qel_assert(expression) static_cast<void>(sizeof(expression))

#endif

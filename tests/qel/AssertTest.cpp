// The framework's invariant check as the forms with assertions compile it.
#define QEL_ASSERTIONS 1
#include "qel/core/qel_assert.h"

#include <gtest/gtest.h>

#include <string>

TEST(QelAssert, AFalseExpressionPrintsItsPlaceAndTextAndTheCodeGoesOn)
{
    int cEvaluated = 0;
    auto count = [&cEvaluated](bool bResult) {
        ++cEvaluated;
        return bResult;
    };
    testing::internal::CaptureStderr();
    qel_assert(count(true));
    // iLine names the line of the failing assertion that follows, which the printed place must
    // match.
    const int iLine = __LINE__ + 1;
    qel_assert(count(false) && 100 % 7 == 2);
    const std::string strPrinted = testing::internal::GetCapturedStderr();
    // Each assertion evaluates its expression once; the failing one neither stops the test nor
    // makes the passing one print.
    EXPECT_EQ(2, cEvaluated);
    EXPECT_EQ("qel_assert failed at " __FILE__ "::" + std::to_string(iLine)
                  + "\nassert = count(false) && 100 % 7 == 2\n",
              strPrinted);
}

#include "archive/ReviewStatusUnit.h"

// The status dialog belongs to the administration windows of the frame, which do not yet
// deliver it.
bool ReviewStatusChoiceAvailable()
{
    return false;
}

bool ChooseReviewStatus(const QString &, QString &)
{
    return false;
}

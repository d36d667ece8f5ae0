#pragma once
// The review-status choice of the archive window and its record dialog: the status dialog
// "状态选择窗口" offered "未审核" and "已审核", opening on the other status than the record's.

#include <QString>

// False while the status dialog is not part of the program (the review commands then stay
// disabled).
bool ReviewStatusChoiceAvailable();
// Shows the dialog for a record whose status is current; true after OK with the chosen status.
bool ChooseReviewStatus(const QString &current, QString &chosen);

#pragma once

#include <QString>

namespace deckwright {

// Where users send screenshots of an application error report.
inline const QString kSupportAddress = QStringLiteral("support@orvessa.example");

// The location texts of the procedures that guard their numbered steps. Each ends in a
// space because the report puts "at line " straight after it.
inline const QString kLocationPushButton1Click =
    QStringLiteral("in Quillmarch11/7/2013.Form1.PushButton1_Click ");
inline const QString kLocationGenerateMarketPlan =
    QStringLiteral("in Quillmarch11/7/2013.LessonPlan.GenerateMarketPlan ");
inline const QString kLocationUpdateText = QStringLiteral("in Quillmarch11/7/2013.LessonPlan.updateText ");
inline const QString kLocationPlaceTables = QStringLiteral("in Quillmarch11/7/2013.LessonPlan.placeTables ");

// The report's text: the description, CR LF, the location and step number, CR CR, and the
// request to mail a screenshot to the support address.
QString applicationErrorText(const QString& description, const QString& location, int line);

// Shows the application error report for a failed step and returns once the user dismissed it.
void ReportApplicationError(const QString& location, int line, const QString& description);

} // namespace deckwright

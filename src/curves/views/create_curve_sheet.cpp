/*
 * Asks for a name, computes a reference curve from the given tracks, stores it and confirms before
 * closing. m_computing and m_succeeded hold the state: both false while the form can be used, the
 * first true during the work, the second after saving. setComputing and showSaved change them, and
 * syncCreate derives the Create button from them. createCurve chains the two asynchronous steps on
 * a context that may outlive the sheet, so its callbacks reach the sheet through a guarded pointer
 * only.
 */
#include "curves/views/create_curve_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "curves/views/sheet_support.h"
#include "labels/labels_strings.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/busy_spinner.h"
#include "ui/views/paragraph_label.h"
#include "ui/views/screen_fit.h"

namespace quelto::curves {

namespace {

// How long the saved message stays before onSaved is called and the sheet closes.
constexpr int kConfirmationMs = 800;
const QString kNoFrequencyData = QStringLiteral("None of the selected tracks have frequency data. Analyze them first.");

// Compares the domain as well as the code, since a code number has meaning only within its domain.
// Other errors show their own message.
QString errorText(const Error& error)
{
    if (error.domain == labels::kReferenceCurveDomain &&
        error.code == static_cast<int>(labels::ReferenceCurveErrorCode::DuplicateName)) {
        return labels::strings::kCurveDuplicateName;
    }
    return error.message;
}

}  // namespace

QString computingFromText(qsizetype trackCount)
{
    // 1 gives "Computing from 1 track", while 0 and 3 give "0 tracks" and "3 tracks".
    return QStringLiteral("Computing from %1 track%2").arg(trackCount).arg(trackCount == 1 ? QString() : QStringLiteral("s"));
}

// Four stored curves give "Custom Curve 5". A failed count gives "Custom Curve 1", so the field is
// filled either way.
QString suggestedCurveName(const Result<qint64>& storedCount)
{
    return QStringLiteral("Custom Curve %1").arg(storedCount ? *storedCount + 1 : 1);
}

CreateCustomCurveSheet::CreateCustomCurveSheet(CurveSheetLinks links, QStringList trackIds,
                                               std::function<void(const QString&)> onSaved, QWidget* parent)
    : QDialog(parent), m_links(std::move(links)), m_trackIds(std::move(trackIds)), m_onSaved(std::move(onSaved))
{
    setWindowTitle(QStringLiteral("Create Reference Curve"));
    // 360 for the content plus the column's margins of 24 on each side, 408 in all.
    setFixedWidth(360 + 48);
    // It grows by its error line and the saved message: it stays on the screen.
    ui::keepOnScreen(this);
    const auto scheme = ui::schemeFor(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* headline = new QLabel(QStringLiteral("Create Reference Curve"), this);
    headline->setFont(ui::theme::font13Semibold());
    column->addWidget(headline);
    m_count = new QLabel(computingFromText(m_trackIds.size()), this);
    m_count->setFont(ui::theme::font12());
    tintLabel(m_count, scheme->textSecondary);
    column->addWidget(m_count);
    column->addWidget(sheetDivider(this));

    // Starts hidden and trades places with m_nameRow in showSaved().
    m_savedRow = new QWidget(this);
    auto* savedLine = new QHBoxLayout(m_savedRow);
    savedLine->setContentsMargins(0, 0, 0, 0);
    savedLine->setSpacing(8);
    savedLine->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 15, ui::theme::colorGreen(), m_savedRow));
    // The name as typed, never read as markup; a long one wraps within the sheet.
    m_saved = new ui::WrappingLabel(m_savedRow);
    m_saved->setFont(ui::theme::fontCallout());
    savedLine->addWidget(m_saved, 1);
    m_savedRow->hide();
    column->addWidget(m_savedRow);

    m_nameRow = new QWidget(this);
    auto* nameColumn = new QVBoxLayout(m_nameRow);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    auto* nameLine = new QHBoxLayout;
    nameLine->addWidget(new QLabel(QStringLiteral("Name"), m_nameRow));
    m_name = new QLineEdit(m_nameRow);
    m_name->setFixedWidth(220);
    m_name->setAccessibleName(QStringLiteral("Name"));
    nameLine->addWidget(m_name);
    nameLine->addStretch(1);
    nameColumn->addLayout(nameLine);
    // A failure may quote the typed name: shown as written too.
    m_error = new ui::WrappingLabel(m_nameRow);
    m_error->setFont(ui::theme::font11());
    tintLabel(m_error, scheme->error);
    m_error->hide();
    nameColumn->addWidget(m_error);
    column->addWidget(m_nameRow);
    column->addWidget(sheetDivider(this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // QPushButtons in a dialog are auto-default unless told otherwise, and Cancel would then take
    // over the Return key when focused. This way Create stays the default.
    m_cancel->setAutoDefault(false);
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_spinner = new ui::BusySpinner(14, this);
    m_spinner->hide();
    buttons->addSpacing(4);
    buttons->addWidget(m_spinner);
    m_create = new QPushButton(QStringLiteral("Create"), this);
    m_create->setDefault(true);
    m_create->setCursor(Qt::PointingHandCursor);
    connect(m_create, &QPushButton::clicked, this, &CreateCustomCurveSheet::createCurve);
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    // Connected once the name field and the button both exist. The direct call sets the first
    // state: the name is still empty, so Create starts disabled.
    connect(m_name, &QLineEdit::textChanged, this, &CreateCustomCurveSheet::syncCreate);
    syncCreate();
}

// Setting the text emits textChanged, which runs syncCreate and so enables Create without another
// call.
void CreateCustomCurveSheet::suggestDefaultName()
{
    if (!m_links.countCurves) {
        m_name->setText(suggestedCurveName(Result<qint64>(qint64(0))));
        return;
    }
    deliverTo(this, m_links.countCurves(), [this](Result<qint64> count) { m_name->setText(suggestedCurveName(count)); });
}

// Computes, then stores, then announces the curve. A failure at either step shows its text and
// makes the form usable again. The spinner stays on across both steps, because setComputing(false)
// is called only on failure and showSaved ends the work on success.
void CreateCustomCurveSheet::createCurve()
{
    const QString typed = m_name->text();
    // The trimmed text serves just for this test; the name is passed on as typed. The two flags
    // keep a second run from starting while one is under way or after one has succeeded.
    if (m_computing || m_succeeded || typed.trimmed().isEmpty() || !m_links.computeCurve || !m_links.createCurve) {
        return;
    }
    // The empty message hides the error of an earlier attempt.
    showError(QString());
    setComputing(true);
    // The work continues on the links' context; the sheet hears back only while it is open.
    QObject* work = m_links.workContext ? m_links.workContext : this;
    // The pointer becomes null when the sheet is destroyed. The callbacks capture it with copies
    // of the links, the callback and the name, and must not capture this. Without a workContext
    // the sheet itself is the context, and the work is then tied to its life.
    QPointer<CreateCustomCurveSheet> sheet(this);
    const CurveSheetLinks links = m_links;
    const std::function<void(const QString&)> onSaved = m_onSaved;
    deliverTo(work, links.computeCurve(m_trackIds),
              [sheet, links, onSaved, typed, work](Result<std::optional<labels::CurveComputation>> computed) {
                  // Two outcomes end here: a failed computation, shown with its own error, and a
                  // successful one without a curve, shown as missing frequency data.
                  if (!computed || !*computed) {
                      if (sheet) {
                          sheet->showError(computed ? kNoFrequencyData : errorText(computed.error()));
                          sheet->setComputing(false);
                      }
                      return;
                  }
                  // The double dereference unwraps the Result and then the optional, both checked
                  // above.
                  deliverTo(work, links.createCurve(typed, **computed),
                            [sheet, links, onSaved, typed, work](Result<void> saved) {
                                if (!saved) {
                                    if (sheet) {
                                        sheet->showError(errorText(saved.error()));
                                        sheet->setComputing(false);
                                    }
                                    return;
                                }
                                // Announced as soon as the curve is stored and whether or not the
                                // sheet still exists, so observers such as ComparisonSheet can
                                // reload their curves.
                                if (links.postCurveChanged) {
                                    links.postCurveChanged();
                                }
                                if (sheet) {
                                    sheet->showSaved(typed);
                                }
                                // The timer runs on the work context, so onSaved is called even if
                                // the sheet goes away during the delay. The sheet is tested again
                                // after onSaved, which may itself have led to its destruction.
                                QTimer::singleShot(kConfirmationMs, work, [sheet, onSaved, typed] {
                                    if (onSaved) {
                                        onSaved(typed);
                                    }
                                    if (sheet) {
                                        sheet->accept();
                                    }
                                });
                            });
              });
}

void CreateCustomCurveSheet::setComputing(bool computing)
{
    m_computing = computing;
    // With the field locked, the text on screen stays the same as the name being saved.
    m_name->setEnabled(!computing);
    m_spinner->setVisible(computing);
    syncCreate();
}

void CreateCustomCurveSheet::showError(const QString& message)
{
    m_error->setPlainText(message);
    m_error->setVisible(!message.isEmpty());
}

// Clears m_computing but sets m_succeeded in the same step, so Create stays hidden and createCurve
// refuses another run. Hiding m_nameRow also removes the error line inside it.
void CreateCustomCurveSheet::showSaved(const QString& name)
{
    m_computing = false;
    m_succeeded = true;
    m_spinner->hide();
    m_nameRow->hide();
    m_saved->setPlainText(QStringLiteral("Saved '%1'").arg(name));
    m_savedRow->show();
    syncCreate();
}

// Must run after each change of either flag or of the name. A name of blanks only, such as three
// spaces, trims to nothing and leaves Create disabled.
void CreateCustomCurveSheet::syncCreate()
{
    m_create->setVisible(!m_computing && !m_succeeded);
    m_create->setEnabled(!m_name->text().trimmed().isEmpty());
}

}  // namespace quelto::curves

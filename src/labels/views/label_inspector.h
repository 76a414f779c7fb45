#pragma once

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "curves/active_curve.h"
#include "labels/label_editing.h"
#include "labels/label_profile.h"
#include "labels/label_record.h"
#include "labels/reference_curve_store.h"
#include "labels/scoring_strictness.h"
#include "platform/result.h"
#include "storage/track_record.h"
#include "ui/bound_text_fields.h"
#include "ui/scheme_tints.h"
#include "ui/theme_environment.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quelto::curves {
class FrequencyCurveView;
}
namespace quelto::ui {
class ActionButton;
class GenreTokenField;
class InfoRow;
class StarRatingView;
}  // namespace quelto::ui

namespace quelto::labels {

class LabelsViewModel;
class ArtistChipFlow;
class LabelCurvePicker;
class LineLimitedLabel;

// The panel beside the Labels table that edits one stored label. It keeps a draft: the stored
// label it started from (the base) and the user's copy. Save writes only the fields that differ
// from the base; when the stored label changes (a save, a rating from the row menu, a genre an
// import merged in), the fields the user left alone take the stored values and the edited ones
// stay. Another label, or Discard, drops the edits.
//
// Everything the library, the submissions and the settings know arrives through Links; an
// empty function leaves its feature idle (no tracks, no submission, no spectra, ...). The host
// tells the inspector when those sources change.
class LabelInspectorView final : public QWidget {
    Q_OBJECT
public:
    struct Links {
        LabelsViewModel* store = nullptr;  // required: the stored labels, save and delete
        // The library's live tracks, in library order.
        std::function<const std::vector<storage::Track>&()> tracks;
        // The library's indexed answers (lower-cased label, untrimmed).
        std::function<QStringList(const QString& labelName)> artistsForLabel;
        std::function<qint64(const QString& labelName)> trackCountForLabel;
        // Whether a submission without deletedAt names the label.
        std::function<bool(const LabelId& id)> hasLiveSubmission;
        // The stored band spectra of the ids, read off the GUI thread.
        std::function<QFuture<SpectrumMap>(QSet<QString> ids)> loadSpectra;
        // The custom reference curves, read off the GUI thread.
        std::function<QFuture<Result<QList<CustomReferenceCurve>>>()> fetchCustomCurves;
        // The stored "frequencyReferenceCurve" setting (never written here).
        std::function<QString()> storedCurveKey;
        // The "fitScoringStrictness" setting; Balanced when empty.
        std::function<ScoringStrictness()> strictness;
        std::function<void(const QUrl&)> openLink;
        // Posts queltoViewArtistInLibrary with "artistName".
        std::function<void(const QString& artistName)> viewArtistInLibrary;
        std::function<void()> onClose;
    };

    explicit LabelInspectorView(Links links, QWidget* parent = nullptr);
    ~LabelInspectorView() override;

    // Shows the stored label with this id. Another id drops the draft and the chosen curve.
    void setLabelId(const LabelId& id);
    // Closing (the close button, or the host hiding the inspector) drops the draft and the
    // chosen curve: the label shows its stored values when it is shown again.
    void dropDraft();
    void setVisible(bool visible) override;
    const LabelId& labelId() const { return m_id; }

    // The host calls these when the library's tracks, the submissions, the custom curves or the
    // reference-curve or scoring-strictness setting change.
    void libraryChanged();
    void submissionsChanged();
    void customCurvesChanged();
    void referenceSettingChanged();

    void save();
    void discard();
    // Asks before deleting; Delete closes the inspector first, then deletes.
    void confirmDelete();
    void selectBuiltInCurve(ReferenceCurve curve);
    void selectCustomCurve(const CustomReferenceCurve& curve);

    // --- state and parts, for tests and shots ---
    const Label& storedLabel() const { return m_base; }
    const Label& draft() const { return m_draft; }
    bool canDeleteLabel() const { return m_canDelete; }
    const std::optional<curves::ActiveCurve>& curveOverride() const { return m_override; }
    curves::ActiveCurve activeCurve() const;
    QString spectraKey() const;
    const SpectrumMap& spectra() const { return m_spectra; }
    const QList<CustomReferenceCurve>& customCurves() const { return m_customCurves; }
    LineLimitedLabel* nameLabel() const { return m_name; }
    ui::GenreTokenField* genreField() const { return m_genres; }
    QLineEdit* tempoLowEdit() const { return m_tempoLow; }
    QLineEdit* tempoHighEdit() const { return m_tempoHigh; }
    ui::InfoRow* websiteRow() const { return m_website; }
    ui::InfoRow* submissionURLRow() const { return m_submissionURL; }
    QPlainTextEdit* notesEdit() const { return m_notes; }
    LabelCurvePicker* curvePicker() const { return m_curvePicker; }
    curves::FrequencyCurveView* chart() const { return m_chart; }
    QLabel* profileCaptionLabel() const { return m_caption; }
    QLabel* emptyProfileLabel() const { return m_emptyProfile; }
    QStringList bandFigures() const;
    QLabel* bandFigureLabel(int band) const { return m_bandValues[band]; }
    ArtistChipFlow* artistFlow() const { return m_artists; }
    QLabel* trackCountLabel() const { return m_trackCount; }
    QPushButton* deleteButton() const { return m_delete; }
    ui::ActionButton* saveButton() const { return m_save; }
    ui::ActionButton* discardButton() const { return m_discard; }

protected:
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    // New spectra arrived (tests wait on it).
    void spectraLoaded();
    void customCurvesLoaded();

private:
    // Whether showDraft() rewrites the field the user is in: not on a republish, but when the
    // draft was replaced or saved.
    enum class FocusedField { Keep, Rewrite };

    void build();
    // Gives the parts the colours of the scheme in force when it is not the one they show.
    void followScheme();
    // Colours a part now and again after each scheme change.
    void tint(ui::SchemeTints::Tint apply);
    QLabel* themedLabel(const QString& text, const QFont& font, QColor ui::theme::Scheme::*color,
                        QWidget* parent);
    QWidget* themedDivider(QWidget* parent);
    QWidget* buildFieldSections();
    QWidget* buildProfileSection();
    void storeChanged();
    void adoptStored(const Label& stored, bool sameLabel);
    void refreshDerived();
    void showDraft(FocusedField focused = FocusedField::Keep);
    // Registers a text field over the draft: `readBack` is the draft's value as the field's
    // binding reads it (ui::BoundTextFields says when the field shows it).
    void bindText(QWidget* editor, std::function<QString(const Label&)> readBack,
                  std::function<QString()> text, std::function<void(const QString&)> setText);
    void showLinks();
    void showProfile();
    void showFooter();
    void reloadSpectra();
    void reloadCustomCurves();
    void editDraft(const std::function<void(Label&)>& edit);
    const std::vector<storage::Track>& tracks() const;

    Links m_links;
    LabelId m_id;
    Label m_base;
    Label m_draft;
    bool m_hasLabel = false;
    std::optional<curves::ActiveCurve> m_override;
    QList<CustomReferenceCurve> m_customCurves;
    SpectrumMap m_spectra;
    QString m_spectraKeyLoaded;
    quint64 m_spectraRun = 0;
    quint64 m_curvesRun = 0;
    bool m_showing = false;

    // Derived per change of the sources, not per paint.
    QStringList m_suggestions;
    bool m_suggestionsStale = true;  // the library or the stored labels changed since
    QSet<QString> m_locked;
    std::vector<FitTrack> m_labelFitTracks;
    BandMeans m_means;
    QStringList m_artistNames;
    qint64 m_count = 0;
    bool m_canDelete = false;

    LineLimitedLabel* m_name = nullptr;
    ui::GenreTokenField* m_genres = nullptr;
    QLineEdit* m_tempoLow = nullptr;
    QLineEdit* m_tempoHigh = nullptr;
    ui::InfoRow* m_location = nullptr;
    ui::InfoRow* m_website = nullptr;
    ui::InfoRow* m_owner = nullptr;
    ui::InfoRow* m_arName = nullptr;
    ui::InfoRow* m_email = nullptr;
    ui::InfoRow* m_submissionURL = nullptr;
    QToolButton* m_websiteLink = nullptr;
    QToolButton* m_emailLink = nullptr;
    QToolButton* m_submissionLink = nullptr;
    QComboBox* m_type = nullptr;
    ui::StarRatingView* m_rating = nullptr;
    LabelCurvePicker* m_curvePicker = nullptr;
    curves::FrequencyCurveView* m_chart = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_bandRow = nullptr;
    QLabel* m_bandValues[3] = {nullptr, nullptr, nullptr};
    QLabel* m_emptyProfile = nullptr;
    QLabel* m_noArtists = nullptr;
    ArtistChipFlow* m_artists = nullptr;
    QLabel* m_trackCount = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_deleteGap = nullptr;
    QWidget* m_discardGap = nullptr;
    ui::ActionButton* m_discard = nullptr;
    ui::ActionButton* m_save = nullptr;
    ui::BoundTextFields m_boundTexts;
    bool m_showingDraft = false;
    ui::SchemeTints m_tints;  // the colours the parts copy from the scheme
};

// The profile's curve picker: "vs " and the curve's title, then a down chevron, on one line in
// the style sheet's box. As wide as that whole text where the row has room; where it has not,
// the title is cut with an ellipsis to the width the button gets and shown whole in its
// tooltip, so that a curve name of any length never widens the panel. Its size and its cut
// measure the text alike (painting::textWidth, elidedText). Until a layout gives it a width it
// shows the whole title.
class LabelCurvePicker final : public QToolButton {
    Q_OBJECT
public:
    explicit LabelCurvePicker(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    const QString& title() const { return m_title; }
    // The title as shown at the current width.
    const QString& shownTitle() const { return m_shownTitle; }

    QSize sizeHint() const override;         // the whole title
    QSize minimumSizeHint() const override;  // "vs …" and the chevron

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The button's size around one line of `text` (as shown, without mnemonics).
    QSize sizeAround(const QString& text) const;
    // Cuts the title to the current width and shows it.
    void showTitle();

    QString m_title;
    QString m_shownTitle;
};

// The artist names as one painted flow of neutral chips (a widget per chip is too slow for a
// label with a thousand artists). A click on a chip reports its name.
class ArtistChipFlow final : public QWidget {
    Q_OBJECT
public:
    explicit ArtistChipFlow(QWidget* parent = nullptr);
    void setNames(const QStringList& names);
    const QStringList& names() const { return m_names; }
    // Where chip n is drawn for the current width.
    QRect chipRect(int index) const;
    // Chip n's name as drawn: cut with an ellipsis only when the chip is narrower than it.
    QString shownName(int index) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void artistClicked(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the chips out for `width`; returns the height used.
    int layoutFor(int width, std::vector<QRect>* rects) const;
    QStringList m_names;
    std::vector<int> m_widths;
    std::vector<QRect> m_rects;
};

}  // namespace quelto::labels

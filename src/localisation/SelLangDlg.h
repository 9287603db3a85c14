#pragma once
// The language selection dialog: the store's languages in a one-column grid under a
// header row.
#include <QDialog>

#include <memory>

namespace Ui {
class TSelectLanguageDialog;
}

namespace kiv {

class TSelectLanguageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectLanguageDialog(QWidget* owner);
    ~TSelectLanguageDialog() override;

    QString GridHeader;        // set by the caller before showing
    QString SelectedLanguage;  // emptied at activation, set by OK

    void FormActivate();
    void OkButtonClick();

    // The grid as the program counts it: row 0 is the fixed header row while the grid
    // has at least two rows; a grid of one row has no fixed row.
    int RowCount() const;
    int FixedRows() const;
    QString Cell(int row) const;
    int SelectedRow() const;
    void SelectRow(int row);

    Ui::TSelectLanguageDialog& ui() { return *m_ui; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void keepOuterSize();

    std::unique_ptr<Ui::TSelectLanguageDialog> m_ui;
    bool m_activated = false;
};

}  // namespace kiv

/*
 * Fills the language grid when the dialog is first shown and hands the chosen name back through
 * SelectedLanguage. The header text is either the grid's own header or, with no languages, its one
 * ordinary row. The row methods hide that difference by adding or subtracting FixedRows, so
 * callers count rows the same way in both cases.
 */
#include "localisation/SelLangDlg.h"

#include "languages/LanguageStore.h"
#include "platform/ButtonKeys.h"
#include "platform/CurrentItemOnArrival.h"
#include "ui_SelLangDlg.h"
#include "platform/CentreOnScreen.h"

#include <QHeaderView>
#include <QTimer>

namespace kiv {

TSelectLanguageDialog::TSelectLanguageDialog(QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TSelectLanguageDialog>()) {
    m_ui->setupUi(this);
    QFont form(QStringLiteral("MS Sans Serif"));
    form.setPixelSize(13);
    setFont(form);
    QFont grid(QStringLiteral("MS Sans Serif"));
    grid.setPixelSize(16);
    m_ui->LangList->setFont(grid);
    m_ui->LangList->horizontalHeader()->setFont(grid);
    m_ui->OkButton->setDefault(false);
    connect(m_ui->OkButton, &QPushButton::clicked, this, [this] {
        setResult(QDialog::Accepted);
        OkButtonClick();
        accept();
    });
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FocusedButtonsTakeEnter(this);
    ReadCurrentItemOnArrival(m_ui->LangList);
    CentreOnScreen(this);
}

TSelectLanguageDialog::~TSelectLanguageDialog() = default;

void TSelectLanguageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show, after a hide for instance, must not refill the grid and lose the selection.
    if (m_activated) return;
    m_activated = true;
    keepOuterSize();
    // The window manager may add its frame only once the window is on screen.
    QTimer::singleShot(0, this, &TSelectLanguageDialog::keepOuterSize);
    m_ui->LangList->setFocus();
    FormActivate();
}

void TSelectLanguageDialog::keepOuterSize() {
    // The dialog's size is its outer size, frame included.
    static constexpr QSize Outer(337, 203);
    // The frame is what the window manager adds around the client area. With a frame of 2 by 30,
    // the client area is resized to 335 by 173.
    const QSize frame = frameGeometry().size() - size();
    if (size() + frame != Outer) resize(Outer - frame);
}

void TSelectLanguageDialog::FormActivate() {
    QStringList list;
    {
        // The scope closes the registry object before the grid is filled.
        TRegistry registry;
        ListLanguages(registry, list);
    }
    list.prepend(GridHeader);
    QTableWidget* grid = m_ui->LangList;
    // The header row is the grid's own header while a language follows it; alone, it
    // is an ordinary row.
    const bool fixed = list.size() >= 2;
    grid->horizontalHeader()->setVisible(fixed);
    grid->setHorizontalHeaderLabels({fixed ? list.front() : QString()});
    if (fixed) list.removeFirst();
    grid->setRowCount(static_cast<int>(list.size()));
    // The rows must exist before setItem is called; the grid then owns the items.
    for (int row = 0; row < list.size(); ++row) grid->setItem(row, 0, new QTableWidgetItem(list.at(row)));
    grid->selectRow(0);
    grid->setCurrentCell(0, 0);
    SelectedLanguage.clear();
}

void TSelectLanguageDialog::OkButtonClick() {
    SelectedLanguage = Cell(SelectedRow());
}

int TSelectLanguageDialog::FixedRows() const {
    // isHidden reports the state set by FormActivate even while the dialog is not on screen, when
    // isVisible would be false for both cases.
    return m_ui->LangList->horizontalHeader()->isHidden() ? 0 : 1;
}

int TSelectLanguageDialog::RowCount() const {
    return m_ui->LangList->rowCount() + FixedRows();
}

// With a fixed header, row 0 is the header text and row 2 is grid item 1; without one, both counts
// agree. A place without an item gives an empty string.
QString TSelectLanguageDialog::Cell(int row) const {
    if (FixedRows() && row == 0) return m_ui->LangList->horizontalHeaderItem(0)->text();
    QTableWidgetItem* item = m_ui->LangList->item(row - FixedRows(), 0);
    return item ? item->text() : QString();
}

int TSelectLanguageDialog::SelectedRow() const {
    return m_ui->LangList->currentRow() + FixedRows();
}

// The reverse of SelectedRow: with a fixed header, program row 1 is grid row 0.
void TSelectLanguageDialog::SelectRow(int row) {
    m_ui->LangList->setCurrentCell(row - FixedRows(), 0);
}

}  // namespace kiv

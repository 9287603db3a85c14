/*
 * Offers the store's languages in two boxes and passes the choice on through public fields when OK
 * is accepted. The flag m_editChosen follows how the name to edit came about: typing clears it,
 * and picking an entry or the initial fill sets it. The store is read once per FormCreate, and
 * what the later message needs is kept in members.
 */
#include "localisation/TwoLangDlg.h"

#include "languages/LanguageStore.h"
#include "platform/AccessibleNames.h"
#include "platform/ButtonKeys.h"
#include "platform/CurrentItemOnArrival.h"
#include "platform/Prompts.h"
#include "ui_TwoLangDlg.h"
#include "platform/CentreOnScreen.h"

#include <QLineEdit>

namespace kiv {

TTwoLanguageDialog::TTwoLanguageDialog(QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TTwoLanguageDialog>()) {
    m_ui->setupUi(this);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(13);
    setFont(font);
    // A typed name is taken as typed: no completion from the list while typing.
    m_ui->EditCombo->setCompleter(nullptr);
    // Editing the text leaves the box without a selected entry; a choice selects one.
    connect(m_ui->EditCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_editChosen = false; });
    // activated fires for a user's choice and not for setCurrentIndex, which is why FormCreate
    // sets the flag itself.
    connect(m_ui->EditCombo, &QComboBox::activated, this, [this] { m_editChosen = true; });
    connect(m_ui->OkButton, &QPushButton::clicked, this, [this] {
        setResult(QDialog::Accepted);
        // A refused name skips accept, so the user can correct it in the open dialog.
        if (OkButtonClick()) accept();
    });
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    CentreOnScreen(this);
    FormCreate();
    m_ui->TemplateCombo->setFocus();
    FocusedButtonsTakeEnter(this);
    NameEditableCombos(this);
    ReadChoiceChanges(m_ui->TemplateCombo);
}

TTwoLanguageDialog::~TTwoLanguageDialog() = default;

void TTwoLanguageDialog::FormCreate() {
    QStringList languages;
    {
        TRegistry registry;
        ListLanguages(registry, languages);
        // Copied out here because the registry object ends with this scope, while
        // NothingToEditMessage may be called later.
        m_storeFile = QString::fromStdString(registry.file().path());
        m_storeWritable = registry.file().usable();
    }
    m_ui->TemplateCombo->clear();
    m_ui->TemplateCombo->addItems(languages);
    m_ui->TemplateCombo->setCurrentIndex(languages.isEmpty() ? -1 : 0);
    m_ui->EditCombo->clear();
    m_ui->EditCombo->addItems(languages);
    m_ui->EditCombo->setCurrentIndex(languages.isEmpty() ? -1 : 0);
    // The first language is preselected, which counts as chosen; an empty list leaves nothing
    // chosen.
    m_editChosen = !languages.isEmpty();
}

// Any template language gives an empty result, whatever the state of the store. The write problem
// is tested first, as it is the more specific reason for an empty list.
QString TTwoLanguageDialog::NothingToEditMessage() const {
    if (m_ui->TemplateCombo->count() > 0) return {};
    if (!m_storeWritable)
        return QStringLiteral("The language store '%1' cannot be opened for writing, so no language can be edited. "
                              "Ask for the right to write it, or name another store in KIVEDIT_STORE.")
            .arg(m_storeFile);
    return QStringLiteral("The language store holds no language to edit.");
}

bool TTwoLanguageDialog::OkButtonClick() {
    const QString edit = m_ui->EditCombo->currentText();
    try {
        // Checked before any result field is set, so a refused name leaves the fields as they
        // were.
        CheckName("language", edit);
    } catch (const ERegistryException& e) {
        Prompts::current().warning(this, windowTitle(), QString::fromStdString(e.what()));
        m_ui->EditCombo->setFocus();
        return false;
    }
    // Goes by how the name was entered; the list is not searched for it here.
    NewLanguage = !m_editChosen;
    EditLanguage = edit;
    TemplateLanguage = m_ui->TemplateCombo->currentText();
    return true;
}

}  // namespace kiv

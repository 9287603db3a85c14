#include "localisation/TwoLangDlg.h"

#include "localisation/LanguageStore.h"
#include "platform/Prompts.h"
#include "ui_TwoLangDlg.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace kiv {

TTwoLanguageDialog::TTwoLanguageDialog(QWidget* owner)
    : QDialog(owner), m_ui(std::make_unique<Ui::TTwoLanguageDialog>()) {
    m_ui->setupUi(this);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(13);
    setFont(font);
    // Editing the text leaves the box without a selected entry; a choice selects one.
    connect(m_ui->EditCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_editChosen = false; });
    connect(m_ui->EditCombo, &QComboBox::activated, this, [this] { m_editChosen = true; });
    connect(m_ui->OkButton, &QPushButton::clicked, this, [this] {
        setResult(QDialog::Accepted);
        if (OkButtonClick()) accept();
    });
    connect(m_ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
    m_ui->TemplateCombo->setFocus();
}

TTwoLanguageDialog::~TTwoLanguageDialog() = default;

void TTwoLanguageDialog::FormCreate() {
    QStringList languages;
    {
        TRegistry registry;
        ListLanguages(registry, languages);
    }
    m_ui->TemplateCombo->clear();
    m_ui->TemplateCombo->addItems(languages);
    m_ui->TemplateCombo->setCurrentIndex(languages.isEmpty() ? -1 : 0);
    m_ui->EditCombo->clear();
    m_ui->EditCombo->addItems(languages);
    m_ui->EditCombo->setCurrentIndex(languages.isEmpty() ? -1 : 0);
    m_editChosen = !languages.isEmpty();
}

bool TTwoLanguageDialog::OkButtonClick() {
    const QString edit = m_ui->EditCombo->currentText();
    try {
        CheckName("language", edit);
    } catch (const ERegistryException& e) {
        Prompts::current().warning(this, windowTitle(), QString::fromStdString(e.what()));
        m_ui->EditCombo->setFocus();
        return false;
    }
    NewLanguage = !m_editChosen;
    EditLanguage = edit;
    TemplateLanguage = m_ui->TemplateCombo->currentText();
    return true;
}

}  // namespace kiv

#pragma once
// The About box: product name, version, copyright, the author's name and address, the
// program's icon, a picture and the contact address as a link.
#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace kiv {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);
    ~TAboutBox() override;

    Ui::TAboutBox& ui() { return *m_ui; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormActivate();
    void fitAddress();
    std::unique_ptr<Ui::TAboutBox> m_ui;
};

}  // namespace kiv

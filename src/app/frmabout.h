#pragma once
// The About window: the program's icon and title on a small captionless window that
// closes itself as soon as the user activates anything else.

#include <QDialog>

struct AppGlobals;
class QFrame;
class QLabel;

class frmAbout : public QDialog
{
    Q_OBJECT
public:
    // Shown modeless, owned by `owner`; deletes itself when it closes.
    frmAbout(const AppGlobals& app, QWidget* owner);

    QFrame* Frame1() const { return m_frame1; }
    QLabel* picIcon() const { return m_picIcon; }
    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void Form_Load(const AppGlobals& app);

    QFrame* m_frame1 = nullptr;
    QLabel* m_picIcon = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    bool m_wasActive = false;
};

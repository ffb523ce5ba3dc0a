#pragma once
// The settings dialog: edits the preferences that are not frame geometry. It reads
// AppPref afresh each time it opens; OK stores the values, writes Pref.mbp and tells
// the frame whether its status bar is wanted; Abbruch and closing store nothing.

#include <QDialog>
#include <QString>

class Frame;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmEinstell : public QDialog
{
    Q_OBJECT
public:
    explicit frmEinstell(Frame& frame);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command2 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check5 = nullptr; // kept in the session, not in Pref.mbp
    QCheckBox* Check1 = nullptr;
    QLabel* Label7 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    QPushButton* Standard = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* Quit = nullptr;

    void Form_Load();
    // Stores and closes; when Pref.mbp cannot be written the user is told, the
    // preferences keep their previous values and the dialog stays open.
    void Save_Click();
    // False, after telling the user, when the start page or the search engine cannot be
    // stored as the same address.
    bool AreAddressesStorable();
    // False, after telling the user, when the mail command is longer than its field or
    // holds characters the code page cannot.
    bool IsMailClientStorable();
    void Quit_Click();
    void Standard_Click();
    void Command2_Click();

    // The file name the dialog component remembers from the last search.
    QString CommonDialog1FileName() const { return m_commonDialogFileName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();

    Frame& m_frame;
    QString m_commonDialogFileName;
};

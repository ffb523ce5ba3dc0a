#pragma once
// The bookmark dialog: adds a bookmark next to the archive window's selected node
// (IsNew) or edits the selected bookmark. Modal to the archive window; one use per
// instance. The opener keeps the frame locked while it is open.
//
// The description is edited with plain line breaks and handed over with CR LF, as the
// archive stores it; its limit of 360 characters counts a line break as two. The limits
// (128, 200, 360) stop typing only: a stored text beyond them is shown and handed back
// whole.

#include "archive/bookmark.h"
#include "archive/thema.h"

#include <QDialog>

#include <memory>

class frmBook;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmBMProperty : public QDialog
{
    Q_OBJECT
public:
    explicit frmBMProperty(frmBook& book);

    static constexpr int NameLimit = 128;
    static constexpr int UrlLimit = 200;
    static constexpr int InfoLimit = 360;

    bool IsNew = false;
    std::shared_ptr<Thema> CurThema;
    std::shared_ptr<Bookmark> CurBookmark;

    // Sets caption and fields for the mode; the opener sets IsNew first.
    void Form_Load();
    void TakeBookmark(const Bookmark& bookmark);

    void Ok_Click();
    void Cancel_Click();
    bool IsInputComplete() const;
    bool IsUrlNew() const;
    // Whether the texts can be stored as they are, asking where some characters would
    // become "?"; false (the user told) keeps the dialog open.
    bool IsStorable();

    // The description as the archive stores it (CR LF line breaks).
    QString infoText() const;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label3 = nullptr;
    QPlainTextEdit* Text3 = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool AddBookmark();
    void ModifyBookmark();
    void setInfoText(const QString& info);
    void limitInfo();

    frmBook& m_book;
    bool m_limiting = false;
    int m_infoLength = 0; // of the description as last accepted, line breaks counted twice
    // The fields as TakeBookmark filled them: a field still showing that is handed back
    // as the stored text, exactly.
    QString m_shownTitel;
    QString m_shownUrl;
    QString m_shownInfo;
};

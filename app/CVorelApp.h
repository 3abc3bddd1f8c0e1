#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/CCmdTarget.h"
#include "platform/CLanguageProfile.h"
#include "platform/CRecentFileList.h"

class CDocTemplate;
class CDocument;
class CMainFrame;
class CMDIChildFrame;
class CView;
class KVStrList;
class CShellServices;
class QLibrary;
class QPrinter;

// The application: start-up, the application commands, the idle rule and how an opened file's
// extension decides what happens to it.
class CVorelApp : public QObject, public CCmdTarget, public CLanguageProfile {
    Q_OBJECT
public:
    CVorelApp();
    ~CVorelApp() override;
    static CVorelApp* Instance();
    // Names the application for the desktop: its name, window icon and desktop file (so a
    // desktop links its windows to the orevane.desktop entry).
    static void SetUpApplication();

    // Start-up; false ends the program. The arguments exclude the program name.
    bool InitInstance(const QStringList& arguments);
    // The splash's key-and-mouse test; true consumes the event.
    bool PreTranslateMessage(QObject* target, QEvent* event);
    // True while more idle calls are wanted.
    bool OnIdle(long count);
    CDocument* OpenDocumentFile(const QString& path);
    void CloseAllDocuments();
    static int KeepBackups() { return 1; }

    enum class OpenRoute { DataFile, TextFile, Standard };
    // The route an opened file takes by its extension; for a data file also the project's path.
    static OpenRoute RouteFor(const QString& path, QString* projectPath = nullptr);

    // The language statics (GetLanguage, GetLanguageLibraryPath, ...) come from CLanguageProfile.
    // Loads a language library and takes its texts and message tables; false when it cannot be
    // loaded.
    bool LoadLanguageLibrary(const QString& path, const QString& code);
    bool LanguageLoaded() const { return m_language != nullptr; }

    CMainFrame* MainFrame() const { return m_pMainWnd; }
    CDocTemplate* DocTemplate() const { return m_template.get(); }
    CRecentFileList& RecentFiles() { return m_recent; }
    const QString& HelpFilePath() const { return m_helpPath; }
    QPrinter* Printer();
    // The project document's classes; start-up gives them to the document template.
    static void RegisterDocumentType(std::function<CDocument*()> document,
                                     std::function<CView*(CDocument*)> view,
                                     std::function<CMDIChildFrame*(CDocument*, CView*)> frame = {});
    // Runs a command through the main frame's routing.
    bool RouteCommand(int id);

    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppAbout();

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    void RunIdle();

    CMainFrame* m_pMainWnd = nullptr;
    QString m_helpPath;
    std::unique_ptr<CDocTemplate> m_template;
    CRecentFileList m_recent{4};
    QLibrary* m_language = nullptr; // a child, never unloaded
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<CShellServices> m_services; // installed for the dialogs and windows
    bool m_inIdle = false;
};

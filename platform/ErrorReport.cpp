#include "platform/ErrorReport.h"

#include "data/KVError.h"
#include "platform/CPrompt.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"

int ReportErrorList(KVError* errors) {
    if (!errors) return 0;
    KVStrList& messages = errors->getMessages();
    const int first = errors->getFatal();
    if (first != 0) {
        const QString text = first >= 1 && first <= messages.getCount()
                                 ? DataToQString(messages[first - 1])
                                 : QString();
        Prompt::MessageBox(text);
        errors->clear();
        errors->setFatal(0);
        return 1;
    }
    if (messages.getCount() > 0) {
        QString text;
        for (int32_t i = 0; i < messages.getCount(); ++i) {
            if (i) text += QLatin1String("\r\n");
            text += DataToQString(messages[i]);
        }
        Prompt::MessageBox(text);
        errors->clear();
        errors->setFatal(0);
    }
    return 0;
}

void ReportException(const std::exception& e) {
    const char* what = e.what();
    Prompt::MessageBox(DataToQString(what).left(255), Prompt::OK, Prompt::Exclamation);
}

bool RunProtected(const std::function<void()>& operation, bool catchAll) {
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        if (!catchAll) throw;
        Prompt::MessageBoxId(Ids::UnknownError);
    }
    return false;
}

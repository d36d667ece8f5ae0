#pragma once
// One running copy per user and key: the first start holds a lock file and listens on a local
// socket; a second start finds the lock held, asks the first (over the socket) to raise its main
// window and reports that it must end.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first instance (it then holds the lock until destroyed). False when
    // another one runs; it has then been asked to raise its window.
    bool start();
    bool isFirst() const { return m_first; }

    // What the first instance does when asked (default: bring the main window to the foreground).
    std::function<void()> OnRaiseRequest;

    QString lockFilePath() const;
    QString serverName() const;

private:
    void requestReceived();
    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_first = false;
};

} // namespace ui

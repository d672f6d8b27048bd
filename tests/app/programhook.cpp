/*
 * Sends each command as one line over a local socket, opened on demand and kept between calls,
 * then blocks for the one-line answer.
 */
#include "programhook.h"

#include <QLocalSocket>
#include <QTest>

ProgramHook::~ProgramHook() { delete m_socket; }

QByteArray ProgramHook::ask(const QByteArray &command)
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState) {
        delete m_socket;
        m_socket = new QLocalSocket;
        m_socket->connectToServer(m_path);
        if (!m_socket->waitForConnected(5000))
            return {};
    }
    m_socket->write(command + '\n');
    if (!m_socket->waitForBytesWritten(10000))
        return {};
    while (!m_socket->canReadLine()) {
        if (!m_socket->waitForReadyRead(30000))
            return {};
    }
    // Reached only with a full line, so a failed ask() leaves the previous answer here.
    m_lastAnswer = m_socket->readLine().chopped(1);
    return m_lastAnswer;
}

bool ProgramHook::clickOnceReady(const QByteArray &name, int timeoutMs)
{
    // qWaitFor stops at the first true, so no second click follows.
    return QTest::qWaitFor([&] { return click(name); }, timeoutMs);
}

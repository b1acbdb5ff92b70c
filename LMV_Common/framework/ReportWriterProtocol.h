#pragma once

// What the program and its report writer (the helper program that runs the web engine) say to each
// other over the writer's standard input and output. Each message is a frame: its length as a
// 32-bit big-endian number, then the message written with QDataStream, its kind first.
//
// Program to writer: Prepare (start the web engine ahead of the first page); Write (id, XHTML page,
// base URL).
// Writer to program: Prepared; Finished (id, PDF bytes, and why none was made: the untranslated
// text of the "ReportGenerator" context); Log (QtMsgType, text: a message of the writer for the
// program's log, in order with the replies).
#include <QByteArray>
#include <QDataStream>
#include <QtEndian>

#include <initializer_list>

namespace reportwriter {

enum Kind : quint8 { Prepare = 1, Write = 2, Prepared = 3, Finished = 4, Log = 5 };

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_5_15;
// Far above any page or PDF: a larger length means the stream is broken.
constexpr quint32 kMaxFrame = 512u * 1024u * 1024u;

inline QByteArray frame(const QByteArray &message)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(message.size()), out.data());
    return out + message;
}

// Builds a message of `kind` with the given fields, framed.
template <typename... Fields>
QByteArray message(Kind kind, const Fields &...fields)
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << quint8(kind);
    (void)std::initializer_list<int>{((stream << fields), 0)...};
    return frame(body);
}

enum class Take { Message, Incomplete, Broken };

// Takes the first whole message off `buffer` into `body`.
inline Take takeMessage(QByteArray &buffer, QByteArray *body)
{
    if (buffer.size() < 4)
        return Take::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length == 0 || length > kMaxFrame)
        return Take::Broken;
    if (quint32(buffer.size() - 4) < length)
        return Take::Incomplete;
    *body = buffer.mid(4, int(length));
    buffer.remove(0, int(length) + 4);
    return Take::Message;
}

} // namespace reportwriter

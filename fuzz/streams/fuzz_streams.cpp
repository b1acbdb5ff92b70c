// Feeds arbitrary bytes to the stream readers of the archive: entity imports (export form, all
// versions), the data-file form of documents, the value types and settings maps. The first byte
// picks the reader; the class magic is put in front so that the rest reaches the reader's body.
// A value read whole is written again and read back, as the program would.
//   build-fuzz/bin/fuzz_streams -max_len=4096 corpus/
// Anything but a clean failure or success is a finding.
#include "Institute.h"
#include "LMVGraphValues.h"
#include "LMVStream.h"
#include "Operator.h"
#include "Patient.h"
#include "PlaqueData.h"
#include "Protocol.h"
#include "RectExt.h"
#include "StudyEntity.h"
#include "StudyFile.h"
#include "Tag.h"
#include "TimedList.h"
#include "User.h"

#include <QBuffer>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray withMagic(quint32 magic, const uint8_t *data, size_t size)
{
    char head[4];
    qToBigEndian(magic, head);
    return QByteArray(head, 4) + QByteArray(reinterpret_cast<const char *>(data), int(size));
}

void prepare(QBuffer &buffer, QDataStream &stream, const QByteArray &bytes)
{
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    stream.setDevice(&buffer);
    storage::prepareStream(stream);
}

std::unique_ptr<LMVModel> makeEntity(int which)
{
    switch (which % 8) {
    case 0: return std::make_unique<Patient>();
    case 1: return std::make_unique<User>();
    case 2: return std::make_unique<Operator>();
    case 3: return std::make_unique<Institute>();
    case 4: return std::make_unique<Protocol>();
    case 5: return std::make_unique<Tag>();
    case 6: return std::make_unique<StudyEntity>();
    default: return std::make_unique<StudyFile>(nullptr, QString());
    }
}

// Export form, as the study import reads it; written again when read whole.
void entity(int which, const uint8_t *data, size_t size)
{
    std::unique_ptr<LMVModel> object = makeEntity(which);
    if (auto *study = qobject_cast<StudyEntity *>(object.get()))
        study->allocate();
    QBuffer buffer;
    QDataStream in;
    prepare(buffer, in, withMagic(object->getClassMagic(), data, size));
    unsigned int magic = 0, version = 0;
    if (!LMVModel::importObject(in, object.get(), magic, version))
        return;
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    storage::prepareStream(out);
    LMVModel::exportObject(out, object.get());
}

// Data-file form (documents' data files), on an entity class.
void dataFile(int which, const uint8_t *data, size_t size)
{
    std::unique_ptr<LMVModel> object = makeEntity(which);
    QBuffer buffer;
    QDataStream in;
    prepare(buffer, in, withMagic(object->getClassMagic(), data, size));
    in >> *object;
    if (in.status() != QDataStream::Ok || !object->hasValidData())
        return;
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    storage::prepareStream(out);
    out << *object;
}

template <typename T>
void valueType(quint32 magic, const uint8_t *data, size_t size)
{
    T value;
    QBuffer buffer;
    QDataStream in;
    prepare(buffer, in, withMagic(magic, data, size));
    in >> value;
    if (in.status() != QDataStream::Ok)
        return;
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        storage::prepareStream(out);
        out << value;
    }
    T back;
    QBuffer backBuffer;
    QDataStream backIn;
    prepare(backBuffer, backIn, again);
    backIn >> back;
}

void variants(const uint8_t *data, size_t size)
{
    QBuffer buffer;
    QDataStream in;
    prepare(buffer, in, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    QVariant value;
    if (storage::readVariant(in, value)) {
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        storage::prepareStream(out);
        out << value;
        value.toString();
    }
    QVariantMap map;
    QBuffer mapBuffer;
    QDataStream mapIn;
    prepare(mapBuffer, mapIn, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    storage::readVariantMap(mapIn, map);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    qRegisterMetaTypeStreamOperators<LMVGraphValues>("GraphValues");
    qRegisterMetaTypeStreamOperators<TimedList>("TimedList");
    qRegisterMetaTypeStreamOperators<RectExt>("RectExt");
    qRegisterMetaTypeStreamOperators<PlaqueData>("PlaqueData");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int pick = data[0];
    ++data;
    --size;
    switch (pick % 8) {
    case 0: entity(pick / 8, data, size); break;
    case 1: dataFile(pick / 8, data, size); break;
    case 2: valueType<TimedList>(quint32(TimedList::StreamMagic), data, size); break;
    case 3: valueType<LMVGraphValues>(quint32(LMVGraphValues::StreamMagic), data, size); break;
    case 4: valueType<RectExt>(quint32(RectExt::StreamMagic), data, size); break;
    case 5: valueType<PlaqueData>(quint32(PlaqueData::StreamMagic), data, size); break;
    default: variants(data, size); break;
    }
    return 0;
}

// The capture-device catalogue: product rules over fake device records and camera lists, the
// V4L2 node enumerator over a fake device folder and a system-call shim, the vendor size rule
// and mode detection with a fake vendor interface, the vendor library loader with two tiny
// libraries, the manager's device objects, and the start-up registrations.
#include <QtTest>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include "DeviceCatalogue.h"
#include "FrameGrabber.h"
#include "GrabberManager.h"
#include "QGrabberController.h"
#include "V4L2Enumerator.h"
#include "V4L2GrabberDevice.h"
#include "VendorBackend.h"
#include "VendorLibrary.h"

#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>

namespace {

// Puts an entry on one line so that a data row can state it as text, for example "AV TO
// USB2.0|720x576|25|800x600|0". An invalid QSize appears as -1x-1.
QString describe(const CatalogueEntry &e)
{
    return QStringLiteral("%1|%2x%3|%4|%5x%6|%7")
        .arg(e.displayName)
        .arg(e.frameSize.width())
        .arg(e.frameSize.height())
        .arg(e.frameRate)
        .arg(e.forcedSize.width())
        .arg(e.forcedSize.height())
        .arg(e.keepAspectRatio ? 1 : 0);
}

// A kernel stand-in: each node name answers open and VIDIOC_QUERYCAP as configured.
class FakeKernel : public V4L2Syscalls
{
public:
    // The nodes are filled with brace lists, so the order of these fields matters to the tests.
    struct Node {
        int openErrno = 0;     // open fails with this
        int ioctlErrno = 0;    // QUERYCAP fails with this
        quint32 capabilities = 0;
        quint32 deviceCaps = 0;
        QByteArray card;       // copied into the 32-byte field, unterminated when 32 long
    };
    // Keyed by file name and not by path, as the temporary folder is a different one in each run.
    QMap<QString, Node> nodes;
    // Descriptors now open, with the node behind each. close() removes the entry, so an empty map
    // at the end means that nothing was left open.
    QMap<int, QString> open_;
    int nextFd = 100;
    int closes = 0;

    // A failed open sets errno and records no descriptor, like the system call. A name without an
    // entry gets a default Node, which opens but reports no capabilities.
    int open(const char *path, int) override
    {
        const QString name = QFileInfo(QFile::decodeName(path)).fileName();
        const Node n = nodes.value(name);
        if (n.openErrno) {
            errno = n.openErrno;
            return -1;
        }
        open_.insert(nextFd, name);
        return nextFd++;
    }
    // Requests other than VIDIOC_QUERYCAP fail with EINVAL unless the node has its own error
    // number.
    int ioctl(int fd, unsigned long request, void *argument) override
    {
        const Node n = nodes.value(open_.value(fd));
        if (request != VIDIOC_QUERYCAP || n.ioctlErrno) {
            errno = n.ioctlErrno ? n.ioctlErrno : EINVAL;
            return -1;
        }
        auto *cap = static_cast<v4l2_capability *>(argument);
        cap->capabilities = n.capabilities;
        cap->device_caps = n.deviceCaps;
        // At most 32 bytes are copied and no terminator is added. A name of 32 bytes fills the
        // field, so the code that reads it must set its own limit.
        std::memcpy(cap->card, n.card.constData(), std::min<size_t>(n.card.size(), sizeof cap->card));
        return 0;
    }
    int close(int fd) override
    {
        open_.remove(fd);
        ++closes;
        return 0;
    }
};

// The vendor's configuration interface, scripted.
class FakeVendorConfig : public VendorConfig
{
public:
    // Each flag makes one step of the detection fail; the defaults describe a device on which
    // everything works.
    bool nameOk = true;
    bool detectOk = true;
    // The frequency is in thousandths of a hertz: 60000 appears in the log as 60.0 Hz.
    int width = 1280, height = 1024, vfreq = 60000;
    bool resolutionOk = true;
    bool rateOk = true;
    QSize askedSize;
    double askedRate = 0;
    // The counter belongs to someone else because it is read after this object is gone. It stays
    // null when the object is used alone.
    int *destroyed = nullptr;

    ~FakeVendorConfig() override
    {
        if (destroyed)
            ++*destroyed;
    }
    bool productName(QString &name) override
    {
        name = QStringLiteral("DVI2USB 3.0");
        return nameOk;
    }
    QString serialNumber() override { return QStringLiteral("D2S123"); }
    bool detectVideoMode(int &w, int &h, int &f) override
    {
        w = width;
        h = height;
        f = vfreq;
        return detectOk;
    }
    // The size is noted before the answer is given, so a refused request can be checked as well.
    bool setResolution(const QSize &size) override
    {
        askedSize = size;
        return resolutionOk;
    }
    bool setFrameRate(double fps) override
    {
        askedRate = fps;
        return rateOk;
    }
};

// Every node is the vendor's; counts the configuration objects released.
class FakeVendorBackend : public VendorBackend
{
public:
    // The configuration objects hold a pointer to this counter, so the backend has to outlive
    // them.
    int destroyed = 0;
    std::unique_ptr<VendorConfig> configFor(const QString &) override
    {
        auto c = std::make_unique<FakeVendorConfig>();
        c->destroyed = &destroyed;
        return c;
    }
};

// The lambdas hold copies of the lists, so the caller's lists may go away and each call returns
// the same devices. Without a vendor argument a NullVendorBackend is used.
DeviceSources fakeSources(const QList<CaptureNode> &nodes, const QList<CameraEntry> &cameras, bool all,
                          std::shared_ptr<VendorBackend> vendor = std::make_shared<NullVendorBackend>())
{
    DeviceSources s;
    s.nodes = [nodes] { return nodes; };
    s.cameras = [cameras] { return cameras; };
    s.allGrabbers = [all] { return all; };
    s.vendor = std::move(vendor);
    return s;
}

} // namespace

class TestGrabberCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void productEntries_data();
    void productEntries();
    void cameraMatching_data();
    void cameraMatching();
    void devicesFromListing();
    void vendorConfigKeptOrReleased();
    void managerKeepsDeviceObjects();
    void enumeratorOverFakeFolder();
    void enumeratorOnThisMachine();
    void vendorOutputSize_data();
    void vendorOutputSize();
    void vendorModeDetection_data();
    void vendorModeDetection();
    void vendorLibraryLoader();
    void startupRegistrations();
};

// vendorSize is the size found by mode detection; an invalid QSize() means that none was found.
void TestGrabberCatalogue::productEntries_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("allGrabbers");
    QTest::addColumn<QSize>("vendorSize");
    QTest::addColumn<QStringList>("expected");

    // One node gives two entries, one 4:3 and one 16:9, as the signal's shape is not known from
    // the name.
    QTest::newRow("AV.io HD: standard and widescreen")
        << "AV.io HD 42" << false << QSize()
        << QStringList{"AV.io HD 42|800x600|30|-1x-1|1", "AV.io HD 42 (widescreen)|960x540|30|-1x-1|1"};
    QTest::newRow("USB Capture AIO: standard and widescreen")
        << "USB Capture AIO" << false << QSize()
        << QStringList{"USB Capture AIO|800x600|30|-1x-1|1", "USB Capture AIO (widescreen)|960x540|30|-1x-1|1"};
    // 720x576 is 5:4 in pixels, and bringing it to 800x600 changes the shape to 4:3, which is why
    // the aspect flag is 0.
    QTest::newRow("AV TO USB2.0: PAL brought to 800x600")
        << "AV TO USB2.0" << false << QSize() << QStringList{"AV TO USB2.0|720x576|25|800x600|0"};
    QTest::newRow("USB3. 0 capture: renamed")
        << "USB3. 0 capture: USB3. 0 capture" << false << QSize()
        << QStringList{"Video Capture HDMI|1280x720|30|-1x-1|1"};
    // The detected size becomes the forced size, while the frame size stays invalid.
    QTest::newRow("DVI2USB with a detected mode")
        << "DVI2USB 3.0 D2S" << false << QSize(750, 600) << QStringList{"DVI2USB 3.0 D2S|-1x-1|30|750x600|1"};
    QTest::newRow("VGA2USB without a detected mode")
        << "VGA2USB LR V4U" << false << QSize() << QStringList{"VGA2USB LR V4U|-1x-1|30|-1x-1|1"};
    QTest::newRow("tape recorder") << "AV/C Tape Recorder/Player" << false << QSize()
                                   << QStringList{"AV/C Tape Recorder/Player|-1x-1|30|-1x-1|1"};
    QTest::newRow("webcam skipped") << "Integrated Webcam" << false << QSize() << QStringList{};
    QTest::newRow("product names are case-sensitive") << "av.io hd" << false << QSize() << QStringList{};
    // With all grabbers enabled, an unknown name is listed with 30 frames per second and no sizes.
    QTest::newRow("webcam with all grabbers enabled")
        << "Integrated Webcam" << true << QSize() << QStringList{"Integrated Webcam|-1x-1|30|-1x-1|1"};
}

void TestGrabberCatalogue::productEntries()
{
    QFETCH(QString, card);
    QFETCH(bool, allGrabbers);
    QFETCH(QSize, vendorSize);
    QFETCH(QStringList, expected);
    // The expected message has to be announced before the call, and the test fails if it does not
    // come. This checks the log line along with the empty list.
    if (expected.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Skipping unsupported device \"%1\"").arg(card)));
    // Node and camera share one path, so the id of each entry must be that path.
    const CaptureNode node{QStringLiteral("/dev/video3"), card};
    const QList<CameraEntry> cameras{{QStringLiteral("/dev/video3"), card}};
    QStringList got;
    for (const CatalogueEntry &e : DeviceCatalogue::entriesFor(node, cameras, allGrabbers, vendorSize)) {
        got << describe(e);
        QCOMPARE(e.node, node.path);
        QCOMPARE(e.id, QStringLiteral("/dev/video3"));
    }
    QCOMPARE(got, expected);
}

void TestGrabberCatalogue::cameraMatching_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("expected");
    // The list holds two cameras of the same description; one is listed under the node path.
    QTest::newRow("node path wins over an earlier description") << "/dev/video2" << "AV.io HD" << "/dev/video2";
    // /dev/video7 is not in the camera list, so the description decides. Two cameras are called
    // "AV.io HD", and the first in the list is taken.
    QTest::newRow("first camera of the same description") << "/dev/video7" << "AV.io HD" << "usb-0000:00:14.0-1";
    QTest::newRow("no camera of that description") << "/dev/video7" << "AV TO USB2.0" << "";
    // "AV.io" is only the start of a listed description and must not match.
    QTest::newRow("description compared whole") << "/dev/video7" << "AV.io" << "";
}

void TestGrabberCatalogue::cameraMatching()
{
    QFETCH(QString, node);
    QFETCH(QString, card);
    QFETCH(QString, expected);
    // For node /dev/video2 the first camera already has the right description, but the third has
    // the node's own path and wins despite its other name.
    const QList<CameraEntry> cameras{{"usb-0000:00:14.0-1", "AV.io HD"}, {"/dev/video0", "Webcam"},
                                     {"/dev/video2", "Other name"}, {"/dev/video4", "AV.io HD"}};
    QCOMPARE(DeviceCatalogue::cameraIdFor(CaptureNode{node, card}, cameras), expected);
}

void TestGrabberCatalogue::devicesFromListing()
{
    QTest::ignoreMessage(QtDebugMsg, "Skipping unsupported device \"Webcam\"");
    const QList<CaptureNode> nodes{{"/dev/video0", "Webcam"}, {"/dev/video2", "AV.io HD"}, {"/dev/video4", "AV TO USB2.0"}};
    const QList<CameraEntry> cameras{{"/dev/video2", "AV.io HD"}};
    const QList<V4L2GrabberDevice *> devices = V4L2GrabberDevice::getAvailableDevices(fakeSources(nodes, cameras, false));
    // Three nodes give three devices: none for the webcam, two for AV.io HD and one for AV TO
    // USB2.0.
    QCOMPARE(devices.size(), 3);
    // The devices came without a parent. Giving them one here frees them even when a later check
    // fails and leaves the function early.
    QScopedPointer<QObject> owner(new QObject);
    for (V4L2GrabberDevice *d : devices)
        d->setParent(owner.data());

    GrabberDevice *avio = devices[0];
    GrabberDevice *wide = devices[1];
    QCOMPARE(avio->name(), QStringLiteral("AV.io HD"));
    QCOMPARE(wide->name(), QStringLiteral("AV.io HD (widescreen)"));
    QCOMPARE(avio->source(), QStringLiteral("avdevice:video4linux2:/dev/video2"));
    // The two shapes are the same hardware, so source and id agree and only the name and the size
    // tell them apart.
    QCOMPARE(wide->source(), avio->source());
    QCOMPARE(avio->id(), QStringLiteral("/dev/video2"));
    QCOMPARE(wide->id(), avio->id());
    QVariantHash options;
    avio->setOptionsForDevice(options);
    QCOMPARE(options, (QVariantHash{{"video_size", "800x600"}, {"framerate", "30"}}));
    // The hash is emptied first, so that the size found next was written by this device and not
    // left by the other.
    options.clear();
    wide->setOptionsForDevice(options);
    QCOMPARE(options.value("video_size").toString(), QStringLiteral("960x540"));

    GrabberDevice *pal = devices[2];
    QVERIFY(pal->alreadyResized());
    QCOMPARE(pal->forcedFrameSize(), QSize(800, 600));
    QVERIFY(!pal->keepAspectRatio());
    // No camera is listed for /dev/video4. The device is still offered, only with an empty id.
    QVERIFY(pal->id().isEmpty());
    QVERIFY(!avio->alreadyResized());

    // The interface identifier answers for listed devices (what the controller casts with).
    QCOMPARE(pal->qt_metacast(GrabberDevice_iid), static_cast<void *>(pal));
    // A plain QObject does not know the identifier, so the answer above comes from GrabberDevice
    // and not from QObject.
    QVERIFY(!owner->qt_metacast(GrabberDevice_iid));

    // A device rate or size written with its current value signals nothing.
    QSignalSpy rate(pal, &GrabberDevice::frameRateChanged);
    QSignalSpy size(pal, &GrabberDevice::frameSizeChanged);
    // 25 and 720x576 are the values the product rule gave this device, so neither call changes
    // anything.
    pal->setFrameRate(25);
    pal->setFrameSize(QSize(720, 576));
    QCOMPARE(rate.count() + size.count(), 0);
    pal->setFrameRate(30);
    QCOMPARE(rate.count(), 1);

    // A webcam listed with all grabbers enabled: no size option, only the rate.
    const QList<V4L2GrabberDevice *> all =
        V4L2GrabberDevice::getAvailableDevices(fakeSources({{"/dev/video0", "Webcam"}}, {}, true), owner.data());
    QCOMPARE(all.size(), 1);
    options.clear();
    all[0]->setOptionsForDevice(options);
    // An invalid frame size adds no video_size entry, so the device keeps its own choice of size.
    QCOMPARE(options, (QVariantHash{{"framerate", "30"}}));
}

void TestGrabberCatalogue::vendorConfigKeptOrReleased()
{
    auto vendor = std::make_shared<FakeVendorBackend>();
    const QList<CaptureNode> nodes{{"/dev/video0", "AV.io HD"}, {"/dev/video1", "DVI2USB 3.0 D2S"}};
    QList<V4L2GrabberDevice *> devices = V4L2GrabberDevice::getAvailableDevices(fakeSources(nodes, {}, false, vendor));
    // The AV.io node gives two devices and the DVI2USB node one. No parent was given, so the test
    // has to delete them itself.
    QCOMPARE(devices.size(), 3);
    // The AV.io pair releases its configuration at once; the other device keeps it.
    QCOMPARE(vendor->destroyed, 1);
    QVERIFY(!devices[0]->hasVendorConfig() && !devices[1]->hasVendorConfig());
    QVERIFY(devices[2]->hasVendorConfig());
    QCOMPARE(devices[2]->forcedFrameSize(), QSize(750, 600)); // the 1280x1024 signal
    // Deleting the device releases the configuration it kept, which takes the counter from 1 to 2.
    // The test still holds the backend, so the counter is there to be written.
    qDeleteAll(devices);
    QCOMPARE(vendor->destroyed, 2);
}

void TestGrabberCatalogue::managerKeepsDeviceObjects()
{
    QList<CaptureNode> nodes{{"/dev/video0", "AV.io HD"}};
    DeviceSources sources = fakeSources({}, {}, false);
    // This lambda refers to the local list and does not copy it, so the test can unplug and plug
    // in devices between calls. The list is declared before the manager and therefore outlives it.
    sources.nodes = [&nodes] { return nodes; };
    GrabberManager manager(sources);
    const QVariantList first = manager.getAvailableDevices();
    QCOMPARE(first.size(), 2);
    // Script receives the devices under the base class, so the variant must hold exactly this
    // pointer type and not V4L2GrabberDevice*.
    QCOMPARE(QByteArray(first[0].typeName()), QByteArray("GrabberDevice*"));
    auto *device = first[0].value<GrabberDevice *>();
    QVERIFY(device);
    QCOMPARE(device->parent(), &manager);
    // With C++ ownership the QML engine never deletes the object; script only borrows it.
    QCOMPARE(QQmlEngine::objectOwnership(device), QQmlEngine::CppOwnership);

    // The same hardware listed again is the same object; a device that vanished stays alive
    // for whoever still holds it.
    QPointer<GrabberDevice> held(device);
    const QVariantList second = manager.getAvailableDevices();
    QCOMPARE(second[0].value<GrabberDevice *>(), device);
    nodes.clear();
    QVERIFY(manager.getAvailableDevices().isEmpty());
    QVERIFY(held);
    nodes = {{"/dev/video0", "AV.io HD"}};
    // A device that comes back is the same object again, so whoever kept the pointer can go on
    // using it.
    QCOMPARE(manager.getAvailableDevices()[0].value<GrabberDevice *>(), device);
}

void TestGrabberCatalogue::enumeratorOverFakeFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "video10" sorts before "video9" as text, which tests the numeric order. "videoX" and
    // "media0" are not numbered video nodes and must be passed over.
    const QStringList files{"video0", "video1", "video2", "video3", "video4", "video9", "video10", "videoX", "media0"};
    for (const QString &f : files) {
        QFile file(dir.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QByteArray card32("USB Capture AIO with a long name"); // 32 bytes, no room for a NUL
    QCOMPARE(card32.size(), 32);
    FakeKernel k;
    const quint32 cap = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // This is what the whole device can do. V4L2_CAP_DEVICE_CAPS says that the second field holds
    // the capabilities of the single node, and those must decide: video1 has the same overall
    // value as video0 but delivers metadata only.
    const quint32 all = cap | V4L2_CAP_META_CAPTURE | V4L2_CAP_DEVICE_CAPS;
    k.nodes["video0"] = {0, 0, all, cap, QByteArray("AV.io HD")};
    k.nodes["video1"] = {0, 0, all, V4L2_CAP_META_CAPTURE, QByteArray("AV.io HD")};   // metadata only
    k.nodes["video2"] = {0, 0, V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_DEVICE_CAPS, V4L2_CAP_VIDEO_OUTPUT, "Loopback"};
    k.nodes["video3"] = {EACCES, 0, 0, 0, {}};                                       // cannot be opened
    k.nodes["video4"] = {0, ENOTTY, 0, 0, {}};                                       // not a V4L2 device
    // Without the V4L2_CAP_DEVICE_CAPS flag the first field has to be used. The blanks at the end
    // of the name are expected to be trimmed.
    k.nodes["video9"] = {0, 0, cap, 0, QByteArray("Old driver  ")};                  // no device caps
    k.nodes["video10"] = {0, 0, all, cap, card32};
    const QList<CaptureNode> found = enumerateCaptureNodes(dir.path(), &k);
    QStringList got;
    for (const CaptureNode &n : found)
        got << QFileInfo(n.path).fileName() + "=" + n.card;
    QCOMPARE(got, (QStringList{"video0=AV.io HD", "video9=Old driver", "video10=" + QString::fromLatin1(card32)}));
    QCOMPARE(found[0].path, QDir(dir.path()).filePath("video0"));
    QVERIFY(k.open_.isEmpty()); // every opened node was closed again
    // Seven nodes are configured and video3 fails to open, which leaves six. The node whose query
    // failed is closed too, and the count would be higher if videoX or media0 had been opened.
    QCOMPARE(k.closes, 6);
}

void TestGrabberCatalogue::enumeratorOnThisMachine()
{
    // CI has no capture hardware: an empty list. A machine with cameras lists real nodes.
    const QList<CaptureNode> nodes = enumerateCaptureNodes();
    // QDir::System is needed because device nodes are not regular files. A node may exist without
    // being a capture device, so the list has to be empty only when there is no node at all.
    const bool anyNode = !QDir("/dev").entryList({"video*"}, QDir::System).isEmpty();
    if (!anyNode)
        QVERIFY(nodes.isEmpty());
    for (const CaptureNode &n : nodes)
        QVERIFY(n.path.startsWith("/dev/video"));
    GrabberManager manager; // the machine's own sources
    if (nodes.isEmpty())
        QVERIFY(manager.getAvailableDevices().isEmpty());
}

void TestGrabberCatalogue::vendorOutputSize_data()
{
    QTest::addColumn<QSize>("signal");
    QTest::addColumn<QSize>("expected");
    // Sizes are fitted into 800x600 with the signal's proportions kept, except for 16:9, which
    // gets 960x540.
    QTest::newRow("4:3") << QSize(1024, 768) << QSize(800, 600);
    QTest::newRow("16:9") << QSize(1920, 1080) << QSize(960, 540);
    // The height is the limit: 600 * 1280 / 1024 = 750.
    QTest::newRow("5:4 fits the height") << QSize(1280, 1024) << QSize(750, 600);
    // The width is the limit: 800 * 800 / 1280 = 500.
    QTest::newRow("16:10 fits the width") << QSize(1280, 800) << QSize(800, 500);
    QTest::newRow("PAL") << QSize(720, 576) << QSize(750, 600);
}

void TestGrabberCatalogue::vendorOutputSize()
{
    QFETCH(QSize, signal);
    QFETCH(QSize, expected);
    // The leading colons are needed, as the plain name would find this test's own member function.
    QCOMPARE(::vendorOutputSize(signal.width(), signal.height()), expected);
}

void TestGrabberCatalogue::vendorModeDetection_data()
{
    // The number selects the step that fails, in the order of the rows below; 0 lets every step
    // succeed.
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("log");
    QTest::newRow("detected and set") << 0 << true << QSize(750, 600) << "Epiphan: Detected 1280x1024 60.0 Hz";
    QTest::newRow("not the vendor's") << 1 << false << QSize() << "";
    QTest::newRow("mode not detected") << 2 << false << QSize() << "Epiphan: Failed to detect video mode";
    QTest::newRow("no signal") << 3 << false << QSize() << "Epiphan: No signal detected";
    // The size is worked out before the device is asked to use it, so it is filled in although the
    // result is false.
    QTest::newRow("resolution refused") << 4 << false << QSize(750, 600) << "Epiphan: Failed to set video resolution";
    // A refused rate is only logged. The size is already set, so the detection counts as a
    // success.
    QTest::newRow("rate refused") << 5 << true << QSize(750, 600) << "Epiphan: Failed to set framerate";
}

void TestGrabberCatalogue::vendorModeDetection()
{
    QFETCH(int, failure);
    QFETCH(bool, result);
    QFETCH(QSize, size);
    QFETCH(QString, log);
    FakeVendorConfig c;
    c.nameOk = failure != 1;
    c.detectOk = failure != 2;
    // Here the detection call itself succeeds, and the width of 0 is what marks the missing
    // signal.
    if (failure == 3)
        c.width = 0;
    c.resolutionOk = failure != 4;
    c.rateOk = failure != 5;
    if (!log.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(log));
    QSize got;
    QCOMPARE(handle_epiphan_device(c, got), result);
    QCOMPARE(got, size);
    // A valid size means that the device was asked for it. The rate of 30 is requested as well,
    // even in the row where the resolution is refused.
    if (size.isValid()) {
        QCOMPARE(c.askedSize, size);
        QCOMPARE(c.askedRate, 30.0);
    }
}

void TestGrabberCatalogue::vendorLibraryLoader()
{
    const VendorLibrary all(QStringLiteral(VENDOR_ALL_LIB));
    QVERIFY(all.isAvailable());
    QVERIFY(all.openAll && all.close && all.productName && all.getId);

    // The constructor does the loading, so each message must be announced before the object is
    // made.
    QTest::ignoreMessage(QtDebugMsg, "Unable to find symbol FrmGrab_GetProductName in dynamic library frmgrab");
    const VendorLibrary missing(QStringLiteral(VENDOR_MISSING_LIB));
    QVERIFY(!missing.isAvailable());
    // Entry points found before the missing one stay set, so callers have to ask isAvailable() and
    // not test single pointers.
    QVERIFY(missing.openAll && missing.close);
    QVERIFY(!missing.productName);
    QVERIFY(!missing.getId); // the lookup stops at the first missing entry point

    // Only the start of the message is fixed, because the rest is the system's own text.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error loading frmgrab library \".+\"$"));
    const VendorLibrary absent(QStringLiteral("lmv_no_such_vendor_library"));
    QVERIFY(!absent.isAvailable());
}

void TestGrabberCatalogue::startupRegistrations()
{
    QQmlEngine engine;
    // The vendor's library is not installed here: its absence is only logged.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error loading frmgrab library"));
    FrameGrabber::init(engine.rootContext());
    QVERIFY(!VendorLibrary::instance().isAvailable());
    // Script must see the same object that C++ code gets from instance().
    QCOMPARE(engine.rootContext()->contextProperty("GrabberManager").value<QObject *>(), GrabberManager::instance());
    // QMetaType::type() finds only registered names. The name is needed wherever a device pointer
    // travels by type name.
    QVERIFY(QMetaType::type("GrabberDevice*") != QMetaType::UnknownType);
    QQmlComponent c(&engine);
    // Creating the item from QML text proves that the type is registered under this module and
    // version; a missing registration shows up in errorString().
    c.setData("import Brivane 1.0\nGrabberController { frameRate: 25 }\n", QUrl());
    QScopedPointer<QObject> controller(c.create());
    QVERIFY2(controller, qPrintable(c.errorString()));
    QVERIFY(qobject_cast<QGrabberController *>(controller.data()));
    FrameGrabber::uninit();
}

QTEST_MAIN(TestGrabberCatalogue)
#include "tst_grabber_catalogue.moc"

import QtQuick 2.15
import QtTest 1.15
import Brivane 1.0

Item {
    id: root
    width: 400
    height: 200

    FileSaveDialog {
        id: save
        filename: "/exports/results.csv"
        nameFilters: ["CSV files (*.csv)"]
    }
    FolderSelectDialog { id: folder }

    SignalSpy { id: accepted; signalName: "accepted" }
    SignalSpy { id: rejected; signalName: "rejected" }
    SignalSpy { id: urlChanged; signalName: "fileUrlChanged" }

    TestCase {
        name: "FileDialogsFromQml"

        function init() {
            accepted.clear()
            rejected.clear()
            urlChanged.clear()
        }

        function test_save() {
            accepted.target = save
            rejected.target = save
            urlChanged.target = save
            verify(save.valid)
            save.title = "accept /exports/chosen.csv"
            save.open()
            tryCompare(accepted, "count", 1)
            compare(save.fileUrl, "file:///exports/chosen.csv")
            compare(save.filename, "/exports/results.csv")
            compare(urlChanged.count, 1)

            save.title = "Export results"
            save.open()
            tryCompare(rejected, "count", 1)
            compare(accepted.count, 1)
            compare(save.fileUrl, "file:///exports/chosen.csv")
        }

        function test_folders() {
            accepted.target = folder
            folder.selectMultiple = true
            folder.title = "accept /data/a /data/b"
            folder.open()
            tryCompare(accepted, "count", 1)
            compare(folder.fileUrls.length, 2)
            compare(folder.fileUrls[1], "file:///data/b")
            compare(folder.fileUrl, "")

            folder.title = "accept /data/a"
            folder.open()
            tryCompare(accepted, "count", 2)
            compare(folder.fileUrl, "file:///data/a")
        }
    }
}

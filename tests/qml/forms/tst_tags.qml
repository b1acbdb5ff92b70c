import QtQuick 2.15
import QtTest 1.15
import LMVCommon 1.0

// The tag pop-up and the on-image tags: one system tag at most and always first, custom tags by
// name whatever their case, the document's links, the build flag for custom tags, and the display's
// limit and drag bounds.
Item {
    id: screen
    width: 1024
    height: 768

    property int nTagSaved: 0
    property color colorOn: "#2fa0f7"
    property color colorOff: "#22486f"

    TagsArea { id: area; documentType: "IMT" }
    Component { id: areaComponent; TagsArea { documentType: "IMT" } }
    Component { id: osdComponent; TagsOSD {} }

    TestCase {
        name: "TagsArea"
        when: windowShown

        function initTestCase() {
            formsFixture.clearFlags()
            verify(formsFixture.loginAdmin())
        }
        function cleanupTestCase() { formsFixture.clearFlags() }
        function init() {
            area.close()
            area.selectedTags = []
        }

        function ids(tags) { return tags.map(function(t) { return Number(t.id) }) }
        function child(name) { return findChild(area, name) }
        function submit(text) {
            child("newTagField").text = text
            if (area.opened)
                mouseClick(child("addTagButton"))
            else
                area.submitNewTag()
        }
        function tagCount(name) { return formsFixture.count("SELECT COUNT(*) FROM tags WHERE name = '" + name + "'") }

        function test_selection() {
            area.open()
            tryCompare(area, "opened", true)
            compare(child("systemList").count, 6)
            verify(child("newTagSection").visible)

            area.addTag({ id: -2, name: "Anterior Right" })
            area.addTag({ id: -1, name: "Anterior Left" })
            compare(ids(area.selectedTags), [-1])
            compare(child("systemList").count, 5)
            compare(screen.nTagSaved, 1)
            verify(area.modified_tags)

            // A new name makes a custom tag in lower case, appended.
            submit("Foo")
            compare(area.selectedTags.length, 2)
            compare(area.selectedTags[1].name, "foo")
            var fooId = Number(area.selectedTags[1].id)
            verify(fooId > 0)
            compare(tagCount("foo"), 1)
            compare(child("newTagField").text, "")
            compare(screen.nTagSaved, 2)

            area.removeTag({ id: fooId })
            compare(ids(area.selectedTags), [-1])
            verify(child("customList").count >= 1)
            // Blanks and letter case do not make a second tag.
            submit(" FOO ")
            compare(ids(area.selectedTags), [-1, fooId])
            compare(tagCount("foo"), 1)

            // A second system tag replaces the first and goes first.
            var row = null
            for (var i = 0; i < child("systemList").count; ++i)
                if (area.missingSystemTags[i].name === "Posterior Left")
                    row = area.missingSystemTags[i]
            verify(row)
            area.addTag(row)
            compare(ids(area.selectedTags), [-3, fooId])
            area.close()
        }

        function test_associationAndLoading() {
            var patient = formsFixture.addPatient("P-TAG", "T", "", "G", new Date(NaN))
            var study = formsFixture.makeStudy(fakePlugin.getPluginUUID(), patient, 1)
            var docId = study.documents[0].id
            area.selectedTags = [{ id: -4, name: "Posterior Right" }]
            submit("bar")
            var barId = Number(area.selectedTags[1].id)
            verify(area.saveAssociation(docId))
            compare(ids(tagsFilter.getAssociatedTags(String(docId))).sort(), [-4, barId].sort())

            // All or nothing: a link that cannot be made keeps the earlier ones.
            area.selectedTags = [{ id: -1, name: "Anterior Left" }, { id: 99999, name: "gone" }]
            verify(!area.saveAssociation(docId))
            compare(ids(tagsFilter.getAssociatedTags(String(docId))).sort(), [-4, barId].sort())

            var loaded = createTemporaryObject(areaComponent, screen, { docId: docId })
            compare(ids(loaded.selectedTags).sort(), [-4, barId].sort())
            compare(screen.nTagSaved, 2)

            // Without custom tags only the system tags load, and no custom section shows.
            formsFixture.setFlag("USE_CUSTOM_TAGS", false)
            var systemOnly = createTemporaryObject(areaComponent, screen, { docId: docId })
            compare(ids(systemOnly.selectedTags), [-4])
            systemOnly.open()
            tryCompare(systemOnly, "opened", true)
            verify(!findChild(systemOnly, "newTagSection").visible)
            verify(!findChild(systemOnly, "customSection").visible)
            compare(systemOnly.missingCustomTags.length, 0)
            systemOnly.close()
            formsFixture.clearFlags()
        }

        // A tag that cannot be saved is reported and the selection stays as it was.
        function test_failedTagSave() {
            area.selectedTags = [{ id: -1, name: "Anterior Left" }]
            var errors = errorGeneric.openCount
            authenticationManager.logout()
            submit("nowrite")
            verify(formsFixture.loginAdmin())
            compare(ids(area.selectedTags), [-1])
            compare(tagCount("nowrite"), 0)
            compare(errorGeneric.openCount, errors + 1)
            compare(errorGeneric.reason, "You are not allowed to perform this operation!")
        }
    }

    TestCase {
        name: "TagsOSD"
        when: windowShown

        function sixTags() {
            var tags = []
            for (var i = 1; i <= 6; ++i)
                tags.push({ id: i, name: "tag" + i })
            return tags
        }

        function test_limit_data() {
            return [
                { tag: "six limited", n: 6, limit: true, shown: 5, last: "..." },
                { tag: "six unlimited", n: 6, limit: false, shown: 6, last: "tag6" },
                { tag: "four limited", n: 4, limit: true, shown: 4, last: "tag4" }
            ]
        }

        function test_limit(data) {
            var osd = createTemporaryObject(osdComponent, screen, { tagLimit: data.limit, model: sixTags().slice(0, data.n) })
            compare(osd.listModel.length, data.shown)
            compare(osd.listModel[data.shown - 1].name, data.last)
            tryCompare(findChild(osd, "tagList"), "count", data.shown)
        }

        function test_dragBounds() {
            var osd = createTemporaryObject(osdComponent, screen, { model: sixTags() })
            mousePress(osd, 10, 10, Qt.RightButton)
            verify(osd.moveEnable)
            mouseMove(osd, 5000, 5000, 10, Qt.RightButton)
            mouseRelease(osd, 5000, 5000, Qt.RightButton)
            compare(osd.x, screen.width - osd.width)
            compare(osd.y, screen.height - osd.height)
            mousePress(osd, 10, 10, Qt.RightButton)
            mouseMove(osd, -5000, -5000, 10, Qt.RightButton)
            mouseRelease(osd, -5000, -5000, Qt.RightButton)
            compare(osd.x, 0)
            compare(osd.y, 0)
            osd.locked = true
            mousePress(osd, 10, 10, Qt.RightButton)
            mouseMove(osd, 300, 300, 10, Qt.RightButton)
            mouseRelease(osd, 300, 300, Qt.RightButton)
            compare(osd.x, 0)
            compare(osd.y, 0)
        }
    }
}

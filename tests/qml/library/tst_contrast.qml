import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import LMVCommon 1.0
import "qrc:/qmltest/screenChecks.js" as Checks

// Texts of the style stay readable on the backgrounds they are drawn on: at least 4.5:1 (WCAG AA).
Item {
    width: 200
    height: 200

    GlobalStyle { id: style }

    TestCase {
        name: "Contrast"

        function test_ratioOfKnownPairs() {
            fuzzyCompare(Checks.contrastRatio("black", "white"), 21, 0.01)
            fuzzyCompare(Checks.contrastRatio("white", "white"), 1, 0.001)
            // The figure of the WCAG examples: #777777 on white just misses AA.
            fuzzyCompare(Checks.contrastRatio("#777777", "white"), 4.48, 0.01)
            // A translucent text is judged as it shows: blended into its background.
            fuzzyCompare(Checks.contrastRatio("#00000000", "white"), 1, 0.001)
        }

        function test_stylePairs_data() {
            var dark = "#222222" // status bars, pop-ups, dialogs
            return [
                { tag: "table text on rows", fg: style.table_TextColor, bg: style.table_RowColor },
                { tag: "table text on alternate rows", fg: style.table_TextColor, bg: style.table_RowColorAlternate },
                { tag: "selected row", fg: style.table_TextColorSelected, bg: style.table_RowColorSelected },
                { tag: "table header", fg: style.table_TextColor, bg: style.table_headerBackgroundColor },
                { tag: "normal text on the window", fg: style.textNormalColor, bg: style.normalWindow },
                { tag: "normal text on standard background", fg: style.textNormalColor, bg: style.bgStandard },
                { tag: "labels on sheets", fg: style.textLabelColor, bg: "white" },
                { tag: "labels on standard background", fg: style.textLabelColor, bg: style.bgStandard },
                { tag: "labels on the wizard", fg: style.textLabelColor, bg: "#dcdcdc" },
                { tag: "header text on dark bars", fg: style.textHeaderColor, bg: dark },
                { tag: "menu text on dark bars", fg: style.menuItemColorOn, bg: dark },
                { tag: "title on menu background", fg: style.textTitle1Color, bg: style.menuItemColorBackground },
                { tag: "tooltip", fg: "black", bg: style.tooltipBackgroundColor }
            ]
        }

        function test_stylePairs(data) {
            var ratio = Checks.contrastRatio(data.fg, data.bg)
            verify(ratio >= 4.5, data.fg + " on " + data.bg + ": " + ratio.toFixed(2))
        }
    }

    // The screens' markup check reaches the tool tips declared in a screen, shown or not.
    Item {
        id: tipped
        TextButton { objectName: "libraryTip"; tooltipText: "<b>lib</b>" }
        Item {
            ToolTip { objectName: "styleTip"; text: "<b>raw</b>" }
        }
        Text { visible: false; text: "<b>hidden</b>" }
    }

    TestCase {
        name: "ScreenChecks"

        function test_toolTipsAreReached() {
            var found = Checks.markupShown(tipped, "<b>")
            compare(found.length, 1, found.join("; "))
            verify(found[0].indexOf("<b>raw</b>") >= 0, found[0])
        }
    }
}

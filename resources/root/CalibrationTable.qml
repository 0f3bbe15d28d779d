import QtQuick 2.9

// A pedal calibration table: bars on a dark square inside a blue border. x and y of a bar are
// fractions 0-1 of the 107-pixel drawing range, (0, 0) at the bottom left inside the border.
// Nothing is ever removed: later objects lie above earlier ones.
Rectangle {
    id: main
    x: 0
    y: 0
    width: 112
    height: 112
    color: Qt.rgba(50/255, 50/255, 50/255, 1)
    border.width: 2
    border.color: Qt.rgba(0/255, 174/255, 239/255, 1)

    function drawBlock(x, y, size) {
        var block = Qt.createQmlObject("import QtQuick 2.9; Rectangle {color: Qt.rgba(230/255, 0/255, 134/255,1);}",
                                       main, "block");
        block.x = x * 107 + 2;
        block.y = 109 - y * 107;
        block.height = 2;
        block.width = size;
    }

    function clearBlocks() {
        Qt.createQmlObject("import QtQuick 2.9; Rectangle {color: Qt.rgba(50/255, 50/255, 50/255,1); x:2; y:2; width: 109; height: 109;}",
                           main, "clear");
    }

    function drawLinear() {
        for (var i = 0; i < 109; i++) {
            var block = Qt.createQmlObject("import QtQuick 2.9; Rectangle {color: Qt.rgba(230/255, 0/255, 134/255,1);}",
                                           main, "block");
            block.x = i + 2;
            block.y = 109 - i;
            block.height = 2;
            block.width = 1;
        }
    }
}

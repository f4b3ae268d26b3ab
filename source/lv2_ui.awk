# Sorts the LV2 bundle's ui.ttl into what the LV2 schemas define. JUCE 7's LV2 client lists
# ui:noUserResize (a feature) among the UI's extension data and opts:interface (extension data)
# among its optional features; each is left only in the list where it belongs, so that
# validators and hosts read the UI's description as meant.
#
#   awk -v out=<new ui.ttl> -f Lv2Ui.awk <ui.ttl>

# The previous line is held back: when the dropped item ends a list, that line ends it instead.
function flush() {
    if (holding)
        print held > out
    holding = 0
}

/^\t[a-z0-9]+:[A-Za-z]+$/ { list = $1 }
/^$/ { list = "" }

(list == "lv2:extensionData" && $1 == "ui:noUserResize") || (list == "lv2:optionalFeature" && $1 == "opts:interface") {
    if ($NF == ";")
        sub (/ ,$/, " ;", held)
    next
}

{ flush(); held = $0; holding = 1 }

END { flush() }

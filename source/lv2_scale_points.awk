# Gives the scale points in the LV2 bundle's dsp.ttl the plug-in's plain values.
#
# JUCE 7's LV2 client writes the scale points of a choice (and of any whole-number parameter)
# with normalised values 0 ... 1, while the parameter's range and every value exchanged with the
# host are plain: 0 ... 2 for a choice of three. A host then names and sends the wrong choice:
# picking the third of three sends 1, which the plug-in reads as the second. The k-th scale point
# (from 0) of a parameter with a whole-number range gets minimum + k; a file that already has
# plain values comes out unchanged.
#
#   awk -v out=<new dsp.ttl> -f Lv2ScalePoints.awk <dsp.ttl>

/^plug:/ { minimum = ""; maximum = ""; point = 0 }
/^\tlv2:minimum -?[0-9]+[ \t]/ { minimum = $2 }
/^\tlv2:maximum -?[0-9]+[ \t]/ { maximum = $2 }

/^\t\trdf:value / && minimum != "" && maximum != "" {
    plain = minimum + point++

    if (plain > maximum + 0) {
        print FILENAME ": more scale points than whole numbers from " minimum " to " maximum > "/dev/stderr"
        exit 1
    }

    sub (/rdf:value [^ ]+/, "rdf:value " plain)
}

{ print > out }

# Defines the state key that the presets in the LV2 bundle's manifest.ttl set. JUCE 7's LV2 client
# stores each preset as the program it selects, under <URI:Program>, and declares that property
# nowhere: a validator then finds an undefined property without a label. The definition is
# appended (once); the presets, their URIs and the key itself stay as hosts have saved them.
#
#   awk -v out=<new manifest.ttl> -v uri=<plug-in URI> -f Lv2Presets.awk <manifest.ttl>

index ($0, "<" uri ":Program>") == 1 { defined = 1 }

{ print > out }

END {
    if (defined)
        exit
    print "" > out
    print "<" uri ":Program>" > out
    print "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;" > out
    print "\trdfs:label \"program\" ;" > out
    print "\trdfs:comment \"The index of the program that a preset selects.\" ;" > out
    print "\trdfs:range xsd:int ." > out
}

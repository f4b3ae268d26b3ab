# Makes the plug-in's description in the LV2 bundle's dsp.ttl that of a release: the LV2 version
# of the product's version (see Lv2.cmake), the licence, no empty links, and the plug-in typed a
# doap:Project as well: JUCE gives it a maintainer and a release, properties of a project. JUCE
# writes the vendor's web address and e-mail as links even when they are empty, and an empty link
# <> names the Turtle file itself; a value the vendor does not have is left out instead.
#
#   awk -v out=<new dsp.ttl> -v minor=<n> -v micro=<n> -v license=<URI> -f Lv2Release.awk <dsp.ttl>

/^\ta lv2:[A-Za-z]*Plugin ;$/ { sub (/ ;$/, " , doap:Project ;") }
/^\tlv2:minorVersion [0-9]+ ;$/ { sub (/[0-9]+ ;$/, minor " ;") }
/^\tlv2:microVersion [0-9]+ ;$/ { sub (/[0-9]+ ;$/, micro " ;") }
/^\t+[a-z]+:[A-Za-z]+ <> ;$/ { next }
/^\tdoap:license / { next }

{ print > out }

/^\tdoap:name / { print "\tdoap:license <" license "> ;" > out }

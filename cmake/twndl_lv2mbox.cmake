# Run after JUCE has written the LV2 bundle's metadata (cmake -P, with TTL and EMAIL set): the maker's address is
# written there as a bare IRI, which LV2 hosts resolve against the bundle's folder and show as a file path; a mailbox
# is a mailto: IRI.
file(READ "${TTL}" text)
string(REPLACE "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>" text "${text}")
file(WRITE "${TTL}" "${text}")

# What a release is made of. The version is the project's (CMakeLists.txt); the date is the
# release's in the changelog and the AppStream metainfo.
set (KESTROVA_RELEASE_DATE 2026-12-17)

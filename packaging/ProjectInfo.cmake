# Who makes the program and under what terms: the one place the Debian package (maintainer,
# copyright file, changelog), the AppStream metadata and the Product Information dialog read.
# These are placeholders until the program has a real maintainer and licence.
set(ZARN_MAKER "the Zarn/PM developers")
set(ZARN_CONTACT_EMAIL "zarnpm@example.org")
set(ZARN_MAINTAINER "${ZARN_MAKER} <${ZARN_CONTACT_EMAIL}>")
set(ZARN_HOMEPAGE "https://zarnpm.example.org")
# The AppStream component id: the homepage's domain reversed, and the program's name.
set(ZARN_APPSTREAM_ID "org.example.zarnpm")
set(ZARN_COPYRIGHT_YEARS "2026")
# The licence's name as the copyright file and AppStream give it, and the notice shown in the
# Product Information dialog and the copyright file.
set(ZARN_LICENSE_NAME "proprietary")
set(ZARN_NOTICE "Written by ${ZARN_MAKER}. All rights reserved.")

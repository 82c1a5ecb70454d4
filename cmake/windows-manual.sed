# Makes the manual page the Windows manual: its Linux-only lines (paths on a
# Linux host) are left out, and its Windows-only lines, comments to man that
# begin with .\"W, are taken in.
/^\.\\" Linux only/,/^\.\\" end Linux only/d
s/^\.\\"W //

/* count.cmd: counts the users, the ones flagged for deletion and the sysops. */
n = ZRN_QueryUserCount()
deleted = 0; sysops = 0
do i = 0 to n - 1
  if pos('DEL', ZRN_QueryFlags(i)) > 0 then deleted = deleted + 1
  if ZRN_QueryPriviledge(i) = 'SYSOP' then sysops = sysops + 1
end
say n 'users,' deleted 'flagged for deletion,' sysops 'sysops.'
exit 0

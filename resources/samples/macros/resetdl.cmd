/* resetdl.cmd: resets every user's downloads of today to 0, as a new day begins. The changes
   are in memory: save them in the editor, or run the macro with zarnpm-run --save. */
n = ZRN_QueryUserCount()
reset = 0
do i = 0 to n - 1
  if ZRN_QueryDownloadsToday(i) \= 0 then do
    call ZRN_SetDownloadsToday i, 0
    reset = reset + 1
  end
end
say 'Reset the downloads of today of' reset 'users.'
exit 0

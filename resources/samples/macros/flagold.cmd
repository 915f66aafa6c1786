/* flagold.cmd [DAYS]: flags for deletion every user whose last call is more than DAYS days
   ago (default 365). Users marked PERM are never flagged; users without a valid last call
   date are left alone and counted. The flags are in memory: Pack & Save removes the users
   (in the editor, or with ZRN_PackUsers as nightly.cmd does). */
parse arg days .
if days = '' then days = 365
if \datatype(days, 'W') | days < 0 then do
  say 'DAYS must be a whole number of 0 or more, not' days
  exit 1
end
parse value date('S') with ty 5 tm 7 td
today = daynumber(ty, tm, td)
n = ZRN_QueryUserCount()
flagged = 0; kept = 0; undated = 0
do i = 0 to n - 1
  flags = ZRN_QueryFlags(i)
  if pos('PERM', flags) > 0 | pos('DEL', flags) > 0 then iterate
  parse value ZRN_QueryLastCallDate(i) with m '-' d '-' y .
  if m < 1 | m > 12 | d < 1 | d > 31 then do
    undated = undated + 1
    iterate
  end
  if today - daynumber(y, m, d) > days then do
    call ZRN_SetFlags i, 'DEL'
    flagged = flagged + 1
    say 'Flagged' i ZRN_QueryName(i)', last call' ZRN_QueryLastCallDate(i)
  end
end
say 'Flagged' flagged 'users whose last call is more than' days 'days ago;',
    undated 'without a last call date left alone.'
exit 0

/* The number of days from 1 March of year 0 to the date (proleptic Gregorian calendar). */
daynumber: procedure
  parse arg y, m, d
  if m <= 2 then y = y - 1
  era = y % 400
  yoe = y - era * 400
  doy = (153 * ((m + 9) // 12) + 2) % 5 + d - 1
  return era * 146097 + yoe * 365 + yoe % 4 - yoe % 100 + doy

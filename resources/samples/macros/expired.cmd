/* expired.cmd: lists the accounts whose expiry date has passed, with what happens to them
   (demotion to a privilege, or removal) at their next call. Changes nothing. */
n = ZRN_QueryUserCount()
found = 0
do i = 0 to n - 1
  parse value ZRN_QueryExpiryInfo(i) with type ',' days ',' action ',' priv
  if type \= 'DAYS' | days >= 0 then iterate
  if action = 'DEMOTE' then what = 'demote to' priv
  else if action = 'AXE' then what = 'remove'
  else what = 'no action'
  ago = -days
  say i ZRN_QueryName(i)': expired' ago 'days ago,' what
  found = found + 1
end
say found 'expired accounts.'
exit 0

#!/bin/sh
# Mutation sampler: plants one small fault at a time in the library's and the
# converter's sources, rebuilds incrementally, runs the suite, and lists the faults the
# suite did not notice (the survivors). See CONTRIBUTING.md ("Mutation sampling").
#
#   tools/mutate.sh [-s SEED] [-n COUNT] [-b BUILD] [-j JOBS] [-o OUT] [-p K/N] [-f FILTER [-q]]
#                   [-l] [PATH...]
#
#   -s SEED   seed of the draw (default 1); the same seed, tree and COUNT draw the same
#             mutants
#   -n COUNT  mutants to draw (default 40)
#   -b BUILD  build folder of the sampler's own (default build-mutate; configured as a
#             Debug build without benchmarks if it has no build.ninja yet)
#   -j JOBS   parallel jobs for the build and for ctest (default 6, the most a shared
#             machine should get)
#   -o OUT    results file (default BUILD/mutate-SEED.txt)
#   -p K/N    run only part K of N of the draw (the 1st, N+1st, ... mutant for K=1), so
#             that N clones of the tree can share one sample; the parts' results files
#             together hold the whole sample
#   -f FILTER first run only the tests of the GoogleTest filter FILTER (one process of
#             casement_tests, e.g. 'KeyDecoder*:KeyTable*'); a mutant they catch is done
#             with, the others go on to the whole suite as without -f. The outcomes are
#             those of the whole suite; only the caught mutants end sooner
#   -q        with -f: the first stage only. A mutant the filter's tests do not catch is
#             listed as "passed FILTER" (a candidate to run against the whole suite by
#             hand), not as a survivor; for sweeping one file's sites quickly, not for a
#             sample
#   -l        list the drawn mutants and stop (nothing is built or changed)
#   PATH...   files or folders to mutate (default: the library's layers core display
#             windows text keyboard forms terminal testing modern, and the converter's
#             app; their .cpp and .h files. The public headers of include/ are left out:
#             they hold declarations and constants, and each mutant there rebuilds
#             everything; name them to include them)
#
# Every site where one of the faults below can be planted is equally likely to be drawn,
# so each folder gets mutants in proportion to the amount of code in it. The faults:
#   a comparison turned round (== and !=, < and >=, > and <=) or moved by one (< and <=,
#   > and >=); && and || swapped; a ! dropped; + and - swapped (also += and -=);
#   true and false swapped; an integer constant off by one; a call statement dropped;
#   an assignment statement dropped; a returned value replaced by {}.
# Comments, string and character literals and preprocessor lines are never mutated.
#
# For each mutant the file is changed, the build folder rebuilt (the tests run the
# converter, the examples and the replay tool too), and `ctest --stop-on-failure` run without the consumer and layers tests
# (the consumer test builds and installs the library in outside projects, the layers
# tests read the #include lines; together some 35 s for packaging and structure, which
# no planted fault reaches; the tmux and pseudo-terminal tests do run). The file is then put back. A
# mutant that does not compile is counted apart; one whose suite runs past the time
# limit (5 times the unmutated run, at least 60 s) counts as caught. The results file
# lists every mutant with its outcome; survivors are printed at the end as
#   file:line: `before` -> `after`   (the whole line as mutated follows)
set -u

seed=1 count=40 build=build-mutate jobs=6 out= list_only=0 part=1/1 filter= quick=0
while getopts s:n:b:j:o:p:f:ql opt; do
  case $opt in
    s) seed=$OPTARG ;;
    n) count=$OPTARG ;;
    b) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    p) part=$OPTARG ;;
    f) filter=$OPTARG ;;
    q) quick=1 ;;
    l) list_only=1 ;;
    *) sed -n '5,30p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
part_k=${part%/*} part_n=${part#*/}
[ "$quick" = 0 ] || [ -n "$filter" ] || { echo "mutate: -q wants -f FILTER" >&2; exit 2; }
case $part_k$part_n in *[!0-9]*|'') echo "mutate: -p wants K/N, e.g. 2/3" >&2; exit 2 ;; esac
[ "$part_k" -ge 1 ] && [ "$part_k" -le "$part_n" ] || { echo "mutate: -p $part: K must be 1 to N" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2
[ $# -gt 0 ] || set -- core display windows text keyboard forms terminal testing modern app
[ -n "$out" ] || { out=$build/mutate-$seed.txt; [ "$part_n" = 1 ] || out=$build/mutate-$seed-$part_k-of-$part_n.txt; }

work=$(mktemp -d "${TMPDIR:-/tmp}/mutate.XXXXXX") || exit 2
current=
restore() {
  if [ -n "$current" ]; then cp "$work/orig" "$current"; current=; fi
}
trap 'restore; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

# ---- The sites: one line per possible mutant ------------------------------------
# file <TAB> line <TAB> column <TAB> length <TAB> replacement <TAB> description
find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort > "$work/files"
[ -s "$work/files" ] || { echo "mutate: no sources under $*" >&2; exit 2; }

# shellcheck disable=SC2046
LC_ALL=C awk '
# The line with comments and the insides of literals blanked ("@" for literal text,
# spaces for comments), so that the patterns below only ever see code.
function mask(s,    out, i, n, c, q) {
  out = ""; n = length(s); i = 1
  while (i <= n) {
    c = substr(s, i, 1)
    if (inblock) {
      if (substr(s, i, 2) == "*/") { out = out "  "; i += 2; inblock = 0 } else { out = out " "; i++ }
      continue
    }
    if (substr(s, i, 2) == "/*") { inblock = 1; out = out "  "; i += 2; continue }
    if (substr(s, i, 2) == "//") { while (i <= n) { out = out " "; i++ }; break }
    if (c == "\"" || c == "'\''") {
      q = c; out = out c; i++
      while (i <= n && substr(s, i, 1) != q) {
        if (substr(s, i, 1) == "\\") { out = out "@"; i++ }
        out = out "@"; i++
      }
      if (i <= n) { out = out q; i++ }
      continue
    }
    out = out c; i++
  }
  return out
}
function site(col, len, repl, desc) {
  printf "%s\t%d\t%d\t%d\t%s\t%s\n", FILENAME, FNR, col, len, repl, desc
}
# Every occurrence of the literal text pat in the masked line m, replaced by repl.
function each(m, pat, repl,    from, p, n) {
  from = 1; n = length(pat)
  while ((p = index(substr(m, from), pat)) > 0) {
    p += from - 1
    site(p, n, repl, "`" pat "` -> `" repl "`")
    from = p + n
  }
}
function hexval(h,    v, i, d) {
  v = 0
  for (i = 1; i <= length(h); i++) {
    d = index("0123456789abcdef", tolower(substr(h, i, 1))) - 1
    v = v * 16 + d
  }
  return v
}
function numbers(m,    from, rest, p, tok, pre, digits, suffix, v, repl) {
  from = 1
  while (match(substr(m, from), /[0-9][0-9A-Za-z_.]*/)) {
    p = from + RSTART - 1; tok = substr(m, p, RLENGTH); from = p + RLENGTH
    pre = p > 1 ? substr(m, p - 1, 1) : " "
    if (pre ~ /[A-Za-z0-9_.@]/) continue
    if (tok ~ /^[0-9]+[uUlL]*$/) {
      digits = tok; sub(/[uUlL]+$/, "", digits); suffix = substr(tok, length(digits) + 1)
      repl = (digits + 1) suffix
    } else if (tok ~ /^0[xX][0-9a-fA-F]+[uUlL]*$/) {
      digits = substr(tok, 3); sub(/[uUlL]+$/, "", digits); suffix = substr(tok, length(digits) + 3)
      v = hexval(digits) + 1
      repl = sprintf("0x%X", v) suffix
    } else continue
    site(p, length(tok), repl, "`" tok "` -> `" repl "`")
  }
}
function words(m, w, repl,    from, p, n, a, b) {
  from = 1; n = length(w)
  while ((p = index(substr(m, from), w)) > 0) {
    p += from - 1; from = p + n
    a = p > 1 ? substr(m, p - 1, 1) : " "; b = substr(m, p + n, 1)
    if (a ~ /[A-Za-z0-9_]/ || b ~ /[A-Za-z0-9_]/) continue
    site(p, n, repl, "`" w "` -> `" repl "`")
  }
}
function nots(m,    from, p, nx) {
  from = 1
  while ((p = index(substr(m, from), "!")) > 0) {
    p += from - 1; from = p + 1
    nx = substr(m, p + 1, 1)
    if (nx ~ /[A-Za-z_(]/) site(p, 2, nx, "`!` dropped")
  }
}
function balanced(s,    t) {
  t = s; return gsub(/\(/, "(", t) == gsub(/\)/, ")", s)
}
FNR == 1 { inblock = 0 }
{
  line = $0
  m = mask(line)
  code = m; sub(/^[ \t]+/, "", code); sub(/[ \t]+$/, "", code)
  if (code == "" || code ~ /^#/) next
  if (line ~ /\t/) next                      # columns below assume no tabs
  each(m, " == ", " != "); each(m, " != ", " == ")
  each(m, " < ", " >= "); each(m, " < ", " <= ")
  each(m, " > ", " <= "); each(m, " > ", " >= ")
  each(m, " <= ", " > "); each(m, " <= ", " < ")
  each(m, " >= ", " < "); each(m, " >= ", " > ")
  each(m, " && ", " || "); each(m, " || ", " && ")
  each(m, " + ", " - "); each(m, " - ", " + ")
  each(m, " += ", " -= "); each(m, " -= ", " += ")
  words(m, "true", "false"); words(m, "false", "true")
  nots(m)
  numbers(m)
  start = match(m, /[^ ]/)
  if (!balanced(code) || code !~ /;$/) next
  first = code; sub(/[^A-Za-z0-9_].*/, "", first)
  if (first ~ /^(return|if|else|while|for|do|switch|case|default|delete|throw|goto|break|continue|using|typedef|static_assert|co_return)$/) {
    # {} for 0 or nullptr would change nothing; true and false are swapped above.
    if (first == "return" && code !~ /^return[ ]*(\{\}|true|false|0|0u|0L|nullptr|std::nullopt)?;$/)
      site(start, length(code), "return {};", "returned value replaced by `{}`")
    next
  }
  if (code ~ /^[A-Za-z_][A-Za-z0-9_:.>\[\]-]*\(.*\);$/ && code !~ /^[A-Za-z_][A-Za-z0-9_]*\(.*\) *[A-Za-z_]/)
    site(start, length(code), ";", "call dropped")
  else if (code ~ /^\*?[A-Za-z_][A-Za-z0-9_:.>\[\]()*-]*[ ]*([-+*\/%&|^]|<<|>>)?=[ ][^=].*;$/)
    site(start, length(code), ";", "assignment dropped")
}
' $(cat "$work/files") > "$work/sites"

total=$(wc -l < "$work/sites")
[ "$total" -gt 0 ] || { echo "mutate: no sites found" >&2; exit 2; }

# ---- The draw: COUNT distinct sites, Park-Miller generator seeded with SEED --------
awk -v seed="$seed" -v n="$count" -v total="$total" 'BEGIN {
  x = (seed % 2147483646) + 1
  if (n > total) n = total
  while (got < n) {
    x = (x * 16807) % 2147483647
    i = x % total + 1
    if (!(i in taken)) { taken[i] = 1; order[++got] = i }
  }
  for (k = 1; k <= got; k++) print order[k]
}' > "$work/draw"
awk 'NR == FNR { want[$1] = FNR; next } FNR in want { print want[FNR] "\t" $0 }' \
  "$work/draw" "$work/sites" | sort -n | cut -f2- > "$work/chosen"

echo "mutate: seed $seed, $(wc -l < "$work/chosen") of $total sites in $(wc -l < "$work/files") files"
if [ "$part_n" != 1 ]; then
  awk -v k="$part_k" -v n="$part_n" '(NR - 1) % n == k - 1' "$work/chosen" > "$work/part"
  mv "$work/part" "$work/chosen"
  echo "mutate: part $part_k of $part_n, $(wc -l < "$work/chosen") of them"
fi
chosen_n=$(wc -l < "$work/chosen")
if [ "$list_only" = 1 ]; then
  awk -F'\t' '{ printf "%s:%s: %s\n", $1, $2, $6 }' "$work/chosen"
  exit 0
fi

# ---- The unmutated tree must build and pass ---------------------------------------
if [ ! -f "$build/build.ninja" ]; then
  # Without the unity build, a mutant recompiles its own source alone, not its layer's.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCASEMENT_BUILD_BENCHMARKS=OFF -DCASEMENT_UNITY=OFF \
    > "$work/log" 2>&1 ||
    { cat "$work/log" >&2; exit 2; }
fi
build_it() { cmake --build "$build" -j "$jobs" > "$work/log" 2>&1; }
run_suite() {
  ( cd "$build" && timeout -k 10 "$1" ctest -j "$jobs" --stop-on-failure -E '^(consumer|layers)\.' \
      > "$work/ctest.log" 2>&1 )
}
# The filter's tests in one process; fails (non-zero) when one of them fails or when the
# filter names no test, so that a mistyped filter does not pass every mutant.
run_filter() {
  timeout -k 10 "$1" "$build/casement_tests" --gtest_filter="$filter" > "$work/filter.log" 2>&1 || return $?
  grep -q '^\[  PASSED  \] [1-9]' "$work/filter.log" || return 3
}
build_it || { echo "mutate: the unmutated tree does not build" >&2; tail -n 30 "$work/log" >&2; exit 2; }
t0=$(date +%s)
if [ "$quick" = 0 ]; then
  run_suite 900 || { echo "mutate: the unmutated suite fails" >&2; tail -n 30 "$work/ctest.log" >&2; exit 2; }
fi
if [ -n "$filter" ]; then
  run_filter 900 || { echo "mutate: the filter's tests fail or match none unmutated" >&2; tail -n 30 "$work/filter.log" >&2; exit 2; }
fi
limit=$(( ($(date +%s) - t0) * 5 )); [ "$limit" -ge 60 ] || limit=60

# ---- One mutant at a time ------------------------------------------------------------
: > "$out"
# Files the tree holds outside git before the first mutant: a mutant's tests that write
# new ones into the sources (a fixture's output, say) have them removed after its run.
untracked() { git ls-files --others --exclude-standard | LC_ALL=C sort; }
untracked > "$work/untracked"
killed=0 survived=0 broken=0 timedout=0 passed=0 k=0
tab=$(printf '\t')
while IFS="$tab" read -r file line col len repl desc; do
  k=$((k + 1))
  cp "$file" "$work/orig"; current=$file
  awk -v L="$line" -v C="$col" -v N="$len" -v R="$repl" \
    'FNR == L { $0 = substr($0, 1, C - 1) R substr($0, C + N) } { print }' "$work/orig" > "$work/mutant"
  cp "$work/mutant" "$file"
  after=$(sed -n "${line}p" "$file" | sed 's/^ *//')
  if ! build_it; then
    outcome=uncompilable; broken=$((broken + 1))
  elif [ -n "$filter" ] && { run_filter "$limit"; rc=$?; [ $rc -ne 0 ]; }; then
    if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then outcome=timeout; timedout=$((timedout + 1))
    else
      caught=$(grep -m1 '^\[  FAILED  \]' "$work/filter.log" | sed 's/^\[  FAILED  \] //; s/ .*//')
      outcome="killed by ${caught:-the filter's tests (exit $rc)}"; killed=$((killed + 1))
    fi
  elif [ "$quick" = 1 ]; then
    outcome="passed $filter"; passed=$((passed + 1))
  else
    run_suite "$limit"; rc=$?
    if [ $rc -eq 0 ]; then outcome=SURVIVED; survived=$((survived + 1))
    elif [ $rc -eq 124 ] || [ $rc -eq 137 ]; then outcome=timeout; timedout=$((timedout + 1))
    else outcome=killed; killed=$((killed + 1))
      caught=$(grep -m1 -E '\*\*\*Failed|\(Failed\)|\*\*\*Exception|\(Subprocess|\*\*\*Timeout' "$work/ctest.log" |
        sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+).*/\1/')
      outcome="killed by ${caught:-?}"
    fi
  fi
  restore
  untracked | LC_ALL=C comm -13 "$work/untracked" - > "$work/strays"
  if [ -s "$work/strays" ]; then
    outcome="$outcome; wrote $(tr '\n' ' ' < "$work/strays")(removed)"
    while IFS= read -r stray; do rm -f -- "$stray"; done < "$work/strays"
  fi
  printf '%s:%s: %s [%s]\n    %s\n' "$file" "$line" "$desc" "$outcome" "$after" >> "$out"
  printf '%3d/%s %s:%s: %s [%s]\n' "$k" "$chosen_n" "$file" "$line" "$desc" "$outcome"
done < "$work/chosen"
build_it || true   # leave the build folder matching the restored tree

compiled=$((killed + survived + timedout + passed))
{
  echo
  if [ "$quick" = 1 ]; then
    echo "seed $seed: $k mutants, $compiled compiled ($killed caught by the filter's tests)," \
      "$broken uncompilable, $passed passed the filter's tests (not run against the whole suite)"
  else
    echo "seed $seed: $k mutants, $compiled compiled ($killed caught by a failing test," \
      "$timedout by the time limit), $broken uncompilable, $survived survived"
  fi
} | tee -a "$out"
if [ "$survived" -gt 0 ]; then
  echo "survivors:"
  grep -A1 '\[SURVIVED\]' "$out" | grep -v '^--$'
fi
if [ "$passed" -gt 0 ]; then
  echo "passed the filter's tests:"
  grep -A1 '\[passed ' "$out" | grep -v '^--$'
fi
echo "results: $out"

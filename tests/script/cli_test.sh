#!/bin/sh
# moheng-cli's script group and codegen script: the window's texts on stdout, exit codes 0 (done),
# 1 (the operation failed) and 2 (usage).
set -u
cli="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export MOHENG_DATA_DIR="$dir/data"
status=0
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    status=1
  fi
}
printf 'function enc(a, b) {\n  return a + "-" + b;\n}\nfunction now(){return 1}\n' > "$dir/s.js"
printf 'var a = (1 + ;\n' > "$dir/bad.js"

check load "$(printf 'function enc(val,val)\nfunction now()')" "$("$cli" script load "$dir/s.js" 2>/dev/null)"
"$cli" script load "$dir/bad.js" >/dev/null 2>&1
check load-error-status 1 $?
out=$("$cli" script run "$dir/s.js" --call "enc('1','中')" | tr -d '\r' | grep -v 耗时)
check run "$(printf -- '-->返回类型：文本型\n-->系统计算结果：1-中')" "$out"
"$cli" script run "$dir/s.js" --call "nope()" >/dev/null 2>&1
check run-error-status 1 $?
"$cli" script run "$dir/s.js" >/dev/null 2>&1
check run-usage-status 2 $?
check format "$(printf 'function f() {\n    return 1\n}')" "$(printf 'function f(){return 1}' | "$cli" script pack 2>/dev/null | "$cli" script unpack 2>/dev/null)"
# A directory or a device is no script: refused with the reason, nothing read.
err=$("$cli" script load "$dir" 2>&1 >/dev/null)
check load-directory-status 1 $?
case "$err" in *不是普通文件*) ;; *) printf 'FAIL load-directory message\n%s\n' "$err"; status=1 ;; esac
"$cli" script run /dev/zero --call "f()" >/dev/null 2>&1
check load-device-status 1 $?
# A transform that runs out of time says so, and the script stays as it was.
mkdir -p "$dir/data"
printf '[Script]\r\nTimeoutMs=1\r\n' > "$dir/data/config.ini"
i=0; : > "$dir/big.js"
while [ $i -lt 400 ]; do cat "$dir/s.js" "$dir/s.js" "$dir/s.js" "$dir/s.js" "$dir/s.js" >> "$dir/big.js"; i=$((i + 1)); done
err=$("$cli" script format < "$dir/big.js" 2>&1 >"$dir/formatted.js")
check format-time-limit-status 1 $?
case "$err" in *已达到\ 1\ 毫秒的时间限制*) ;; *) printf 'FAIL format time limit message\n%s\n' "$err"; status=1 ;; esac
cmp -s "$dir/big.js" "$dir/formatted.js" || { echo 'FAIL format time limit changed the script'; status=1; }
rm -f "$dir/data/config.ini"
printf 'var a = 1; /* never closed' | "$cli" script compress >/dev/null 2>&1
check compress-error-status 1 $?
printf 'function f(){return 1}' | "$cli" script compress >/dev/null 2>&1
check compress-status 0 $?
# A V8 result that merely says "错误" is a result.
out=$("$cli" script run "$dir/s.js" --engine v8 --call "'计算错误'" | tr -d '\r' | grep -v 耗时)
check v8-value-with-error-word "-->V8计算结果：计算错误" "$out"
out=$("$cli" codegen script --form 0 --label 'function now()')
case "$out" in
  *'Js.执行JS函数Ex (#常量_Js, "now") '*) ;;
  *) printf 'FAIL codegen\n%s\n' "$out"; status=1 ;;
esac
"$cli" codegen script --form 7 --label x >/dev/null 2>&1
check codegen-usage-status 2 $?
exit $status

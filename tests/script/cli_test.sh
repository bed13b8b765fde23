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
out=$("$cli" codegen script --form 0 --label 'function now()')
case "$out" in
  *'Js.执行JS函数Ex (#常量_Js, "now") '*) ;;
  *) printf 'FAIL codegen\n%s\n' "$out"; status=1 ;;
esac
"$cli" codegen script --form 7 --label x >/dev/null 2>&1
check codegen-usage-status 2 $?
exit $status

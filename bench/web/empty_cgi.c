/* The floor of every CGI request in the load benchmark: a C program that
 * answers at once, so what it costs is the server's fork, exec and pipes. */
#include <stdio.h>

int main(void) {
  fputs("Content-Type: application/json\r\n\r\n{}\n", stdout);
  return 0;
}

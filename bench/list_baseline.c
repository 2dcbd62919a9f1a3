/* SPDX-License-Identifier: MIT */
/* The least a program can do to write what `nicktool FILE -L` writes with its
 * output redirected: the file read in 128 KiB preads, the records walked by
 * their size byte, one listing line per alias built into a 64 KiB buffer and
 * handed on with one write per buffer, then the summary line. The benchmark
 * times nicktool against it; it is no part of the program and never
 * installed.
 *
 *   list_baseline FILE > LISTING
 */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum {
  kBlock = 128 * 1024,
  kOutSize = 64 * 1024,
  kNameOffset = 0,
  kNameWidth = 36,
  kAliasOffset = 72,
  kAliasWidth = 21,
  kSizeOffset = 161,
  kReach = kSizeOffset + 1, /* a record is read up to its size byte */
  kSizeUnit = 20,
  kLongestLine = 6 + kNameWidth + 7 + kAliasWidth + 2
};

static const char kBanner[] =
    "\r\nNICKTOOL 0.07\xe1:  A Program to List/Clear Aliases from USER.BBS\r\n"
    "Copyright (C) 2026 The NICKTOOL developers.  Free to use and share.\r\n"
    "\r\n";
static const char kBlanks[] = "                                     ";

static char in[kBlock];
static char out[kOutSize];
static size_t out_used;

static int flush_out(void) {
  size_t done = 0;
  while (done < out_used) {
    ssize_t n = write(STDOUT_FILENO, out + done, out_used - done);
    if (n <= 0) return -1;
    done += (size_t)n;
  }
  out_used = 0;
  return 0;
}

static void put(const char* bytes, size_t n) {
  memcpy(out + out_used, bytes, n);
  out_used += n;
}

/* A field's text before its NUL, then blanks to the field's width less one
 * (the NUL's column); a field with no NUL shows as blanks only. */
static void put_field(const char* field, size_t width) {
  const char* nul = memchr(field, '\0', width);
  size_t shown = nul != NULL ? (size_t)(nul - field) : 0;
  put(field, shown);
  put(kBlanks, width - shown - (nul != NULL));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  put(kBanner, sizeof kBanner - 1);
  int64_t base = 0; /* the file offset of in[0] */
  int64_t held = 0; /* bytes in `in` */
  int at_end = 0;   /* the last read stopped at the end of the file */
  int64_t record = 0, found = 0, passes = 0;
  for (;;) {
    if (record < base || record + kReach > base + held) {
      if (at_end && record >= base) {
        /* nothing more to read: the record is what is left, NULs after */
      } else {
        held = 0;
        base = record;
        at_end = 0;
        while (held < kBlock) {
          ssize_t n = pread(fd, in + held, (size_t)(kBlock - held),
                            (off_t)(base + held));
          if (n < 0) {
            perror("pread");
            return 1;
          }
          if (n == 0) {
            at_end = 1;
            break;
          }
          held += n;
        }
      }
    }
    char fields[kReach];
    const char* r = in + (record - base);
    int64_t here = base + held - record;
    if (here < kReach) { /* a short read: NUL bytes past the end */
      memset(fields, 0, sizeof fields);
      if (here > 0) memcpy(fields, r, (size_t)here);
      r = fields;
    }
    ++passes;
    unsigned char first = (unsigned char)r[kAliasOffset];
    if (first != 0 && first != 20) {
      if (kOutSize - out_used < kLongestLine && flush_out() != 0) return 1;
      put("User: ", 6);
      put_field(r + kNameOffset, kNameWidth);
      put("Alias: ", 7);
      put_field(r + kAliasOffset, kAliasWidth);
      put("\r\n", 2);
      ++found;
    }
    if (here < kReach) break; /* the pass that read past the end */
    int64_t length = (int64_t)(unsigned char)r[kSizeOffset] * kSizeUnit;
    if (length == 0) break;
    record += length;
  }
  char summary[160];
  int n = found == 0
              ? snprintf(summary, sizeof summary, "No Aliases Found.\r\n")
              : snprintf(summary, sizeof summary,
                         "\r\nFound %lld aliases out of a total of %lld "
                         "users.\r\n",
                         (long long)found, (long long)(passes - 1));
  if (kOutSize - out_used < (size_t)n && flush_out() != 0) return 1;
  put(summary, (size_t)n);
  if (flush_out() != 0) return 1;
  close(fd);
  return 0;
}

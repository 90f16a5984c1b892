// SPDX-License-Identifier: MIT

// Command shards measures klauspost/reedsolomon on the shapes and
// operations of tarvane_bench_compare_shards: k data and m parity shards of
// one length, on one core and on all cores, in GB/s of data (k x length
// bytes per operation, 1 GB = 10^9 bytes).
//
//	encode         Encode: the m parity shards from the k data shards;
//	reconstruct_m  Reconstruct with m shards missing: the first ceil(m/2)
//	               data shards and the last floor(m/2) parity shards;
//	reconstruct_1  Reconstruct with data shard k/2 missing;
//	verify         Verify of intact shards.
//
// The library has no repair of silently corrupt shards: it must be told
// which are missing. Its Reconstruct keeps the inverted matrix of an
// erasure pattern in a cache (its default), so every call after the first
// one of a pattern skips the inversion.
//
// On n cores the shard length is cut into n column ranges (multiples of 64
// bytes), one goroutine and one encoder (WithMaxGoroutines(1)) a range, as
// the C++ program does. Each figure is timed over at least -min-time of
// operations, -repetitions times; the table gives the median and the best
// (least disturbed) repetition. Rebuilt shards are compared with their
// originals after the timed loop; a difference makes the exit status 1.
//
// Output: a "#" line naming the machine, then rows
//
//	library operation k m length cores median_gbps best_gbps
package main

import (
	"bytes"
	"flag"
	"fmt"
	"math/rand"
	"os"
	"regexp"
	"runtime"
	"sort"
	"strings"
	"sync"
	"time"

	"github.com/klauspost/reedsolomon"
)

type shape struct {
	k, m, length, cores int
}

func (s shape) name(operation string) string {
	return fmt.Sprintf("klauspost/%s/k:%d/m:%d/length:%d/cores:%d", operation, s.k, s.m, s.length, s.cores)
}

// rangeOf is the column range [begin, end) of part p of n over length bytes.
func rangeOf(p, n, length int) (int, int) {
	chunk := ((length+n-1)/n + 63) &^ 63
	begin := p * chunk
	if begin > length {
		begin = length
	}
	end := begin + chunk
	if end > length {
		end = length
	}
	return begin, end
}

var failed = false

func check(ok bool, s shape, operation, message string) {
	if !ok {
		fmt.Fprintf(os.Stderr, "%s: %s\n", s.name(operation), message)
		failed = true
	}
}

// measure times operation (after prepare, untimed) until minTime of timed
// work has passed, and returns GB/s of data.
func measure(dataBytes int, minTime time.Duration, prepare, operation func()) float64 {
	var timed time.Duration
	iterations := 0
	for timed < minTime || iterations == 0 {
		if prepare != nil {
			prepare()
		}
		start := time.Now()
		operation()
		timed += time.Since(start)
		iterations++
	}
	return float64(iterations) * float64(dataBytes) / timed.Seconds() / 1e9
}

// parallel runs work(p) for every part p, part 0 on the calling goroutine.
func parallel(parts int, work func(p int)) {
	if parts == 1 {
		work(0)
		return
	}
	var group sync.WaitGroup
	group.Add(parts - 1)
	for p := 1; p < parts; p++ {
		go func(p int) {
			defer group.Done()
			work(p)
		}(p)
	}
	work(0)
	group.Wait()
}

type result struct {
	name   string
	s      shape
	op     string
	median float64
	best   float64
}

func lostM(k, m int) []int {
	var lost []int
	for j := 0; j < (m+1)/2; j++ {
		lost = append(lost, j)
	}
	for j := k + m - m/2; j < k+m; j++ {
		lost = append(lost, j)
	}
	return lost
}

func run(s shape, filter *regexp.Regexp, minTime time.Duration, repetitions int) []result {
	operations := []string{"encode", "reconstruct_m", "reconstruct_1", "verify"}
	wanted := false
	for _, op := range operations {
		wanted = wanted || filter.MatchString(s.name(op))
	}
	if !wanted {
		return nil
	}

	n := s.k + s.m
	full := make([][]byte, n)
	random := rand.New(rand.NewSource(int64(1000*s.k + s.m)))
	for j := range full {
		full[j] = make([]byte, s.length)
		if j < s.k {
			random.Read(full[j])
		}
	}
	whole, err := reedsolomon.New(s.k, s.m)
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	if err := whole.Encode(full); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	original := make([][]byte, n)
	for j := range full {
		original[j] = append([]byte(nil), full[j]...)
	}

	encoders := make([]reedsolomon.Encoder, s.cores)
	for p := range encoders {
		encoders[p], _ = reedsolomon.New(s.k, s.m, reedsolomon.WithMaxGoroutines(1))
	}
	// views[p][j]: shard j's columns of part p.
	views := make([][][]byte, s.cores)
	for p := range views {
		begin, end := rangeOf(p, s.cores, s.length)
		views[p] = make([][]byte, n)
		for j := range full {
			views[p][j] = full[j][begin:end:end]
		}
	}
	dataBytes := s.k * s.length

	var results []result
	for _, op := range operations {
		if !filter.MatchString(s.name(op)) {
			continue
		}
		var lost []int
		switch op {
		case "reconstruct_m":
			lost = lostM(s.k, s.m)
		case "reconstruct_1":
			lost = []int{s.k / 2}
		case "encode":
			for r := s.k; r < n; r++ {
				lost = append(lost, r)
			}
		}
		for _, j := range lost {
			for i := range full[j] {
				full[j][i] = 0xA5
			}
		}

		var prepare, operation func()
		var mutex sync.Mutex
		ok := true
		note := func(good bool) {
			if !good {
				mutex.Lock()
				ok = false
				mutex.Unlock()
			}
		}
		switch op {
		case "encode":
			operation = func() {
				parallel(s.cores, func(p int) { note(encoders[p].Encode(views[p]) == nil) })
			}
		case "verify":
			operation = func() {
				parallel(s.cores, func(p int) {
					good, err := encoders[p].Verify(views[p])
					note(good && err == nil)
				})
			}
		default:
			// The lost shards' slices of every part emptied, their room kept,
			// so that Reconstruct writes into them.
			work := make([][][]byte, s.cores)
			for p := range work {
				work[p] = make([][]byte, n)
			}
			prepare = func() {
				for p := range work {
					copy(work[p], views[p])
					for _, j := range lost {
						work[p][j] = views[p][j][:0]
					}
				}
			}
			operation = func() {
				parallel(s.cores, func(p int) { note(encoders[p].Reconstruct(work[p]) == nil) })
			}
		}

		rates := make([]float64, repetitions)
		for r := range rates {
			rates[r] = measure(dataBytes, minTime, prepare, operation)
		}
		check(ok, s, op, "an operation returned an error or found intact shards damaged")
		for _, j := range lost {
			check(bytes.Equal(full[j], original[j]), s, op, fmt.Sprintf("shard %d differs from its original", j))
		}
		sorted := append([]float64(nil), rates...)
		sort.Float64s(sorted)
		median := sorted[len(sorted)/2]
		if len(sorted)%2 == 0 {
			median = (sorted[len(sorted)/2-1] + sorted[len(sorted)/2]) / 2
		}
		results = append(results, result{name: s.name(op), s: s, op: op, median: median, best: sorted[len(sorted)-1]})
	}
	return results
}

func cpuModel() string {
	text, err := os.ReadFile("/proc/cpuinfo")
	if err != nil {
		return "unknown"
	}
	for _, line := range strings.Split(string(text), "\n") {
		if strings.HasPrefix(line, "model name") {
			if colon := strings.Index(line, ":"); colon >= 0 {
				return strings.TrimSpace(line[colon+1:])
			}
		}
	}
	return "unknown"
}

func main() {
	cores := flag.Int("cores", runtime.NumCPU(), "threads of the all-cores figures")
	minTime := flag.Duration("min-time", 200*time.Millisecond, "timed work per repetition")
	repetitions := flag.Int("repetitions", 3, "repetitions per figure")
	filterText := flag.String("filter", "", "regular expression: only figures whose names match")
	flag.Parse()
	filter, err := regexp.Compile(*filterText)
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(2)
	}
	if *repetitions < 1 {
		*repetitions = 1
	}
	if *cores < 1 {
		*cores = 1
	}
	if runtime.GOMAXPROCS(0) < *cores {
		runtime.GOMAXPROCS(*cores)
	}

	coreCounts := []int{1}
	if *cores > 1 {
		coreCounts = append(coreCounts, *cores)
	}
	fmt.Printf("# Date: %s; CPU: %s; klauspost/reedsolomon with %s; cores: %d; threads: 1 and %d\n",
		time.Now().Format("2006-01-02"), cpuModel(), runtime.Version(), runtime.NumCPU(), *cores)
	fmt.Println("library operation k m length cores median_gbps best_gbps")
	shapes := [][2]int{{10, 4}, {17, 3}, {64, 16}, {200, 55}}
	lengths := []int{64 * 1024, 1024 * 1024}
	for _, km := range shapes {
		for _, length := range lengths {
			for _, c := range coreCounts {
				for _, r := range run(shape{km[0], km[1], length, c}, filter, *minTime, *repetitions) {
					fmt.Printf("klauspost %s %d %d %d %d %.3f %.3f\n", r.op, r.s.k, r.s.m, r.s.length, r.s.cores,
						r.median, r.best)
				}
				runtime.GC()
			}
		}
	}
	if failed {
		os.Exit(1)
	}
}

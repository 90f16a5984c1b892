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
// On n cores, n goroutines run the operation each on shards of their own
// with an encoder of their own (WithMaxGoroutines(1)), as the C++ program's
// threads do; the figure is the sum of their rates. Each goroutine times at
// least -min-time of operations, -repetitions times; the table gives the
// median and the best (least disturbed) repetition. Rebuilt shards are
// compared with their originals after the timed loop; a difference makes
// the exit status 1.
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

// worker is one goroutine's shards and encoder.
type worker struct {
	full     [][]byte
	original [][]byte
	work     [][]byte
	encoder  reedsolomon.Encoder
}

func newWorker(s shape, seed int64) *worker {
	n := s.k + s.m
	w := &worker{full: make([][]byte, n), original: make([][]byte, n), work: make([][]byte, n)}
	random := rand.New(rand.NewSource(seed))
	for j := range w.full {
		w.full[j] = make([]byte, s.length)
		if j < s.k {
			random.Read(w.full[j])
		}
	}
	var err error
	w.encoder, err = reedsolomon.New(s.k, s.m, reedsolomon.WithMaxGoroutines(1))
	if err == nil {
		err = w.encoder.Encode(w.full)
	}
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	for j := range w.full {
		w.original[j] = append([]byte(nil), w.full[j]...)
	}
	return w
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
	workers := make([]*worker, s.cores)
	for p := range workers {
		workers[p] = newWorker(s, int64(1000000*p+1000*s.k+s.m))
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
		ok := make([]bool, s.cores)
		rates := make([]float64, repetitions)
		for r := range rates {
			perWorker := make([]float64, s.cores)
			var group sync.WaitGroup
			for p, w := range workers {
				group.Add(1)
				go func(p int, w *worker) {
					defer group.Done()
					for _, j := range lost {
						for i := range w.full[j] {
							w.full[j][i] = 0xA5
						}
					}
					good := true
					var prepare, operation func()
					switch op {
					case "encode":
						operation = func() { good = good && w.encoder.Encode(w.full) == nil }
					case "verify":
						operation = func() {
							intact, err := w.encoder.Verify(w.full)
							good = good && intact && err == nil
						}
					default:
						// The lost shards' slices emptied, their room kept, so
						// that Reconstruct writes into them.
						prepare = func() {
							copy(w.work, w.full)
							for _, j := range lost {
								w.work[j] = w.full[j][:0]
							}
						}
						operation = func() { good = good && w.encoder.Reconstruct(w.work) == nil }
					}
					perWorker[p] = measure(dataBytes, minTime, prepare, operation)
					for _, j := range lost {
						good = good && bytes.Equal(w.full[j], w.original[j])
					}
					ok[p] = good
				}(p, w)
			}
			group.Wait()
			for _, rate := range perWorker {
				rates[r] += rate
			}
			for p := range ok {
				check(ok[p], s, op, fmt.Sprintf("goroutine %d: an operation failed or its shards differ from the originals", p))
			}
		}
		sorted := append([]float64(nil), rates...)
		sort.Float64s(sorted)
		median := sorted[len(sorted)/2]
		if len(sorted)%2 == 0 {
			median = (sorted[len(sorted)/2-1] + sorted[len(sorted)/2]) / 2
		}
		results = append(results, result{s: s, op: op, median: median, best: sorted[len(sorted)-1]})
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
	fmt.Printf("# Date: %s; CPU: %s; klauspost/reedsolomon with %s; cores: %d; goroutines: 1 and %d, each on shards of its own\n",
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

#pragma once
#include <Eigen/Core>
#include <memory>
#include <string>

namespace qnworld::trajectory {

// Geographic positions (latitude, longitude, ellipsoidal height) projected
// with PROJ into a projected coordinate reference system, together with the
// meridian convergence there. Each object has a PROJ context of its own, so
// objects may be used in parallel; one object from one thread at a time.
class GridProjection {
public:
    // `from` names a geographic CRS; `to` a projected CRS, or a compound CRS
    // whose horizontal part is projected. Each is any definition PROJ
    // accepts: an authority code ("EPSG:25832"), WKT, or a PROJ string with
    // "+type=crs". Null when one is unknown, of the wrong kind, or no
    // transformation joins them, with `error` naming the option as the tool
    // takes it ("--from TEXT: ..." or "--to TEXT: ...") and PROJ's reason.
    static std::unique_ptr<GridProjection> create(const std::string& from, const std::string& to,
                                                  std::string& error);
    ~GridProjection();
    GridProjection(const GridProjection&) = delete;
    GridProjection& operator=(const GridProjection&) = delete;

    // The CRSs' names as PROJ gives them ("ETRS89 / UTM zone 32N").
    const std::string& fromName() const { return fromName_; }
    const std::string& toName() const { return toName_; }

    // The operation PROJ chose for the first position projected: its name,
    // its accuracy in metres (negative: unknown), and whether it is a
    // ballpark one (datum or height shifts left out). Empty name before.
    struct Operation {
        std::string name;
        double accuracy = -1.0;
        bool ballpark = false;
    };
    const Operation& firstOperation() const { return firstOperation_; }

    struct Place {
        Eigen::Vector3d grid;  // easting, northing, height in `to`, metres
        // Meridian convergence: the azimuth of grid north (the y axis),
        // clockwise from true north, radians; a direction's grid azimuth is
        // its true azimuth minus this. Positive east of a transverse
        // Mercator's central meridian in the northern hemisphere. Taken from
        // the grid image of the meridian a metre north and south of the
        // place, so it holds for any projection and datum shift.
        double convergence = 0.0;
    };
    // Projects latitude and longitude (degrees) and height (metres). False
    // with PROJ's reason in `error` when PROJ cannot transform the position
    // or gives no finite result.
    bool project(double latitude, double longitude, double height, Place& place,
                 std::string& error);

private:
    struct Handles;
    explicit GridProjection(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> handles_;
    std::string fromName_, toName_;
    Operation firstOperation_;
};

}  // namespace qnworld::trajectory

#pragma once
#include <Eigen/Core>
#include <memory>
#include <string>

namespace qnworld::trajectory {

// Geographic positions (latitude, longitude, ellipsoidal height) projected
// with PROJ into a projected coordinate reference system, together with the
// local derivatives there. Each object has a PROJ context of its own, so
// objects may be used in parallel; one object from one thread at a time.
class GridProjection {
public:
    // `from` names a geographic CRS; `to` a projected CRS, or a compound CRS
    // whose horizontal part is projected. Each is any definition PROJ
    // accepts: an authority code ("EPSG:25832"), WKT, or a PROJ string with
    // "+type=crs". Null when one is unknown, of the wrong kind, not in
    // metres with east and north axes (crs::checkWorldAxes), or no
    // transformation joins them, with `error` naming the option as the tool
    // takes it ("--from TEXT: ..." or "--to TEXT: ...") and PROJ's reason;
    // or when PROJ cannot read its database, said so.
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

    // Where PROJ says the target CRS may be used, degrees; not known for a
    // definition that gives none. West above east crosses 180 degrees.
    struct AreaOfUse {
        bool known = false;
        double west = 0, south = 0, east = 0, north = 0;
        std::string name;
    };
    const AreaOfUse& areaOfUse() const { return area_; }

    struct Place {
        Eigen::Vector3d grid;  // easting, northing, height in `to`, metres
        // Meridian convergence: the azimuth of grid north (the y axis),
        // clockwise from true north, radians; on a conformal projection a
        // direction's grid azimuth is its true azimuth minus this. Positive
        // east of a transverse Mercator's central meridian in the northern
        // hemisphere. Taken from the grid image of the meridian a metre
        // north and south of the place, so it holds for any projection and
        // datum shift.
        double convergence = 0.0;
        // The local derivatives: the grid image (easting, northing) of a
        // metre east (column 0) and a metre north (column 1) on the
        // ellipsoid of `from`, from the grid a metre either way.
        Eigen::Matrix2d groundToGrid = Eigen::Matrix2d::Identity();
        bool insideAreaOfUse = true;  // also when the area is not known

        // The grid azimuth (clockwise from grid north) of the direction whose
        // true azimuth is `azimuth`, radians, through the local derivatives:
        // the azimuth minus the convergence, and minus the further turn of a
        // non-conformal projection, which depends on the direction. A further
        // turn below 1e-5 (0.3 mm at 30 m) is left out, so that a conformal
        // projection gives exactly azimuth - convergence, also through a
        // datum shift interpolated from a grid.
        double gridAzimuth(double azimuth) const;
        // The same for a yaw, counter-clockwise from east.
        double gridYaw(double yaw) const;
    };
    // Projects latitude and longitude (degrees) and height (metres). False
    // with PROJ's reason in `error` when PROJ cannot transform the position
    // or gives no finite result.
    bool project(double latitude, double longitude, double height, Place& place,
                 std::string& error);

    // False, with the reason in `why`, when the target CRS is plainly not
    // one for `place`: outside its area of use, with grid north more than
    // kImplausibleConvergence off true north.
    bool plausible(const Place& place, std::string& why) const;
    static constexpr double kImplausibleConvergence = 0.7853981633974483;  // 45 degrees

private:
    struct Handles;
    explicit GridProjection(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> handles_;
    std::string fromName_, toName_;
    Operation firstOperation_;
    AreaOfUse area_;
};

}  // namespace qnworld::trajectory
